-- What the Ardour session scripts share, loaded with dofile from HOSTS_DIR.

-- The plug-in's insert on the route, or nil.
function find_vst (route)
	local k = 0
	while true do
		local p = route:nth_plugin (k)
		if p:isnil () then return nil end
		if p:to_insert ():type () == ARDOUR.PluginType.LXVST then return p end
		k = k + 1
	end
end

-- The plug-in at path so in Ardour's LXVST list, or nil (said as a FAIL line).
function find_plugin_info (so)
	for p in ARDOUR.LuaAPI.list_plugins ():iter () do
		if p.path == so and p.type == ARDOUR.PluginType.LXVST then return p end
	end
	print ("FAIL plugin not in Ardour's LXVST list: " .. so)
	return nil
end

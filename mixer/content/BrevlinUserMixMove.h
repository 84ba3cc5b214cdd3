#pragma once
// Moving the user's mixes into the user-content pak: a mix (".brevlin" or
// ".autoplay", exact case) that the user saved into another pak's folder on
// disk goes to "quenvar/brevlin/paks/User_Content" as "Name (Pak).brevlin".
// Start-up and every rescan of the paks run it. Message thread.
#include <cstdint>

class KxContext;

// Moves every user mix found in the pak folders of the documents folder.
// A move copies the file under a free name (" 2", " 3" ... before the
// extension when the name is taken; an existing file is never replaced),
// reads the copy back and deletes the source only when the copy holds the
// same bytes; otherwise the copy goes and the source stays. Entries inside
// archives, links, read-only files and files over the mix size limit stay.
// Answers the number of mixes moved.
int32_t BrevlinMoveUserMixes(KxContext* context);

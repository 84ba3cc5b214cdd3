#pragma once
// A test-only report of what the desktop program shows, for the window checks
// to decide on without reading pixels: with GEMVANE_STATE_REPORT=FILE set, the
// program rewrites FILE (whole, by rename) whenever what it shows changed,
// looked at every 100 ms; a look that finds no change sets the file's
// modification time to its own (the message thread was free then: a check
// waits on that, not on a time). Without the variable nothing is made.
//
// One line per shown thing, fields separated by "|", screen coordinates
// "x,y,w,h" last (blanks inside a text kept, line breaks and "|" as blanks):
//   window|NAME|x,y,w,h                   a top-level window, then its content:
//   ui|ROLE|TITLE|VALUE|x,y,w,h           a JUCE control with a title or value
//                                         (menu bar and menu items, tabs,
//                                         buttons, labels, table cells, editors)
//   column|NAME|x,y,w,h                   a table header's column
//   alert|TITLE|TEXT                      a message box that takes the keys (its
//                                         title, then its accessible text: title.
//                                         message)
//   widget|NAME|TEXT|x,y,w,h              a toolkit widget shown, named or with
//                                         a text
//   row|LIST|INDEX|TEXT|SELECTED|x,y,w,h  a toolkit list's visible row
//   focus|WHAT|x,y,w,h                    the keyboard focus: a control's role and
//                                         title, or "widget NAME" for a toolkit
//                                         widget that is its host's focus
// Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

// Starts the report when the variable is set; JUCE running. Deleted by JUCE at
// shutdown.
void GemvaneStartStateReport();

// What the program shows now, as the report's lines.
juce::String GemvaneDescribeScreen();

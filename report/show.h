// The show screen and its main loop.
#pragma once

#include <cstdint>

#include "input/eventmanager.h"
#include "report/showloop.h"

class container_c;
class imagebutton_c;
class textbox_c;

// The show screen's widgets; null before BuildUserInterface and after DestroyUserInterface.
extern container_c* uiRoot;  // owns every other widget
extern imagebutton_c* prevButton;
extern imagebutton_c* nextButton;
extern imagebutton_c* exitButton;
extern textbox_c* headingBox;
extern textbox_c* captionBox;
extern imagebutton_c* chapterButtons[CHAPTER_LIMIT];  // chapterCount of them, the rest null
extern imagebutton_c* markerRight;
extern imagebutton_c* markerLeft;
extern imagebutton_c* gagButton;  // only on Intel processors (or with "amdrulez")

// Runs the show from its first slide to its end, the outro included unless the viewer
// left with the degree key.
void RunShow();

// Creates the show screen's widgets in their drawing order. Pictures that cannot be loaded
// are logged by their loader and leave their widget without a picture.
void BuildUserInterface();
void DestroyUserInterface();

// What one mouse event taken by the main loop decides. The widgets have already seen it.
void TakeMouseEvent(showstate_t& state, event_t event, int32_t now);

// The canvas UI toolkit in one include: rectangles and canvases, graphics (Image, RawImage,
// Text), interactive widgets (Button, Toggle, Slider, Dropdown, InputField, ScrollRect), masks,
// canvas groups, layout, the event system, ready-made widget trees and the UI's frame system.
#pragma once

#include "engine/ui/canvas.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/event_system.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout.h"
#include "engine/ui/mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_factory.h"
#include "engine/ui/ui_system.h"

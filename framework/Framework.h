// Everything the program's classes build on: include this one header.
#pragma once

#include "Object.h"
#include "MessageMap.h"
#include "CmdTarget.h"
#include "Wnd.h"
#include "MessageEntries.h"
#include "DataExchange.h"
#include "Dialog.h"
#include "SliderCtrl.h"
#include "Menu.h"
#include "PaintDC.h"
#include "WinApp.h"

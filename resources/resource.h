// Resource ids, shared by Pelmo.rc and the code. Ranges by kind: dialogs and icons and menus from
// 100, controls from 1000, commands from 32768.
#pragma once

// Dialogs, icons, menus.
#define IDD_BRIGHTNESS_DIALOG 102
#define IDI_APP_ICON 128
#define IDR_TRAY_MENU 129
#define IDR_EXIT_MENU 132

// Controls of the brightness dialog (IDOK is the hidden default button).
#define IDC_TEST_ON 1001
#define IDC_TEST_OFF 1002
#define IDC_CANCEL_BUTTON 1003
#define IDC_TEST_COMMAND 1004
#define IDC_SLIDER_ON 1005
#define IDC_SLIDER_OFF 1006
#define IDC_RADIO_QUICK 1007
#define IDC_RADIO_SMOOTH 1008

// Commands: the tray menu's items, also posted by a later start of the program.
#define ID_TRAY_EXIT 32771
#define ID_TRAY_SHOW 32772

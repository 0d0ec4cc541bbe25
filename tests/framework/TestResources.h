// Ids of the test dialog, shared by TestDialogs.rc and the tests.
#pragma once

#define IDD_TEST 100
#define IDD_MISSING 199

#define IDC_SLIDER 201
#define IDC_OTHER_SLIDER 202

// The radio group: six radio buttons, with a label among them, and one radio button after the group.
#define IDC_RADIO_0 301
#define IDC_RADIO_1 302
#define IDC_RADIO_2 303
#define IDC_RADIO_3 304
#define IDC_RADIO_4 305
#define IDC_RADIO_5 306
#define IDC_GROUP_LABEL 310
#define IDC_OUTSIDE_RADIO 320

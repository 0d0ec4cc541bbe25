// What the program knows about the indicator lamp: which USB HID device it is and how long its
// reports are.
#pragma once

constexpr int LAMP_VENDOR_ID = 0x04D8;
constexpr int LAMP_PRODUCT_ID = 0xE69D;

// One indicator report: the report id byte followed by 64 bytes of payload.
constexpr int INDICATOR_REPORT_SIZE = 65;

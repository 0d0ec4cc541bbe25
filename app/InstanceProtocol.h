// What a start of the program and the running instance share: the single-instance mutex, and the
// caption by which a later start finds the running instance's window (also the tray tooltip).
// The commands posted to that window are the tray menu's ids in resource.h.
#pragma once

constexpr char INSTANCE_MUTEX_NAME[] = "Pelmo_Setting.exe";
constexpr char MAIN_WINDOW_CAPTION[] = "明るさの調節 - Pelmo";

# The product: the 32-bit program. Its tests are built and linked but cannot run on this machine.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(PELMO_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)

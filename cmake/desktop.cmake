# SPDX-License-Identifier: MIT
# The desktop program around the game: its command line and settings file
# (a library of their own, testable without a window).
add_library(tc_desktop STATIC
  ${CMAKE_SOURCE_DIR}/host/sdl/main/options.cpp
  ${CMAKE_SOURCE_DIR}/host/sdl/main/settings.cpp)
target_compile_definitions(tc_desktop PRIVATE TURNCOAT_VERSION="${PROJECT_VERSION}")
if(TARGET turncoat)
  target_link_libraries(turncoat PRIVATE tc_desktop)
endif()

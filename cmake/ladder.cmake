# SPDX-License-Identifier: MIT
# The game's libraries, from the random generator up to the whole program,
# as the desktop build and the browser build both make them (the ladder is
# described in CMakeLists.txt). Each build defines tc_host, the host
# interface and what it needs of the host folder, and sets TC_ROOT to the
# source tree before including this file.
function(tc_add_lib name)
  set(_src "")
  foreach(_f ${ARGN})
    if(IS_DIRECTORY ${TC_ROOT}/${_f})
      file(GLOB _more CONFIGURE_DEPENDS ${TC_ROOT}/${_f}/*.cpp)
      list(APPEND _src ${_more})
    else()
      list(APPEND _src ${TC_ROOT}/${_f})
    endif()
  endforeach()
  if(NOT _src)
    # A folder without code yet still gives a library to link against.
    set(_src ${CMAKE_BINARY_DIR}/empty_${name}.cpp)
    file(WRITE ${_src} "")
  endif()
  add_library(${name} STATIC ${_src})
endfunction()

tc_add_lib(tc_common common)
tc_add_lib(tc_state match/state.cpp match/seats.cpp)
tc_add_lib(tc_screen screen)
tc_add_lib(tc_sound sound sound/err)
tc_add_lib(tc_records roster/files.cpp)
tc_add_lib(tc_startup frame/startup.cpp)
tc_add_lib(tc_rules match/rules.cpp)
tc_add_lib(tc_ai ai)
tc_add_lib(tc_roster roster/chooser.cpp roster/delete.cpp roster/digits.cpp roster/editor.cpp roster/hall.cpp
           roster/viewer.cpp)
tc_add_lib(tc_match match/loop.cpp match/result.cpp)
tc_add_lib(tc_setup setup)
tc_add_lib(tc_tournament tournament)
tc_add_lib(tc_frame frame/main.cpp frame/menu.cpp)

# The folders split between libraries name their files: a new file there
# must be given a library, not left out of the build.
foreach(_dir match frame roster)
  file(GLOB _have CONFIGURE_DEPENDS RELATIVE ${TC_ROOT} ${TC_ROOT}/${_dir}/*.cpp)
  foreach(_f ${_have})
    set(_found FALSE)
    foreach(_lib tc_state tc_records tc_startup tc_rules tc_roster tc_match tc_frame)
      get_target_property(_libsrc ${_lib} SOURCES)
      if(${TC_ROOT}/${_f} IN_LIST _libsrc)
        set(_found TRUE)
      endif()
    endforeach()
    if(NOT _found)
      message(FATAL_ERROR "${_f} belongs to no library: add it to one in cmake/ladder.cmake")
    endif()
  endforeach()
endforeach()

target_link_libraries(tc_common PUBLIC tc_host)
target_link_libraries(tc_state PUBLIC tc_common)
target_link_libraries(tc_screen PUBLIC tc_state tc_common tc_host)
target_link_libraries(tc_sound PUBLIC tc_screen tc_host)
target_link_libraries(tc_records PUBLIC tc_state)
target_link_libraries(tc_startup PUBLIC tc_records tc_sound tc_screen tc_state tc_common tc_host)
target_link_libraries(tc_rules PUBLIC tc_sound tc_screen tc_state)
target_link_libraries(tc_ai PUBLIC tc_rules tc_screen tc_state tc_common)
target_link_libraries(tc_roster PUBLIC tc_records tc_sound tc_screen tc_state tc_host)
target_link_libraries(tc_match PUBLIC tc_ai tc_roster tc_rules tc_sound tc_screen tc_state)
target_link_libraries(tc_setup PUBLIC tc_roster tc_sound tc_screen tc_state tc_common)
target_link_libraries(tc_tournament PUBLIC tc_match tc_roster tc_sound tc_screen tc_state tc_common)
target_link_libraries(tc_frame PUBLIC tc_setup tc_tournament tc_match tc_roster tc_startup tc_sound tc_screen
                      tc_state)

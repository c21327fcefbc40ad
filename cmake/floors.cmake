# The floors of the house. Every library of src/ stands on a floor and links only libraries of
# lower floors, so that a change to a lower folder never needs a higher one. Configuring stops
# when a library links one on its own floor or above, or when a library of ours has no floor.
# With the tests, the linker holds each library to what it links (a program that takes in the
# whole library and nothing else links, or the build fails), and the test house.includes holds
# every source file to the folders its library links.
set(TANDREL_FLOORS
  tandrel_ranks_single 0  tandrel_ranks_mpi 0  tandrel_common 0
  tandrel_input 1  tandrel_clustering 1  tandrel_prepare 1
  tandrel_matchscore_kernel 1  tandrel_matchscore_scorefile 1
  tandrel_matchscore_work 2  tandrel_eval 2
  tandrel_matchscore_store 3  tandrel_matchscore_ranks 3
  tandrel_matchscore_engine 4
  tandrel_driver 5)

set(_floor_libraries "")
list(LENGTH TANDREL_FLOORS _n)
math(EXPR _last "${_n} - 1")
foreach(_i RANGE 0 ${_last} 2)
  list(GET TANDREL_FLOORS ${_i} _lib)
  math(EXPR _j "${_i} + 1")
  list(GET TANDREL_FLOORS ${_j} _floor)
  set(_floor_of_${_lib} ${_floor})
  if(TARGET ${_lib})
    list(APPEND _floor_libraries ${_lib})
  endif()
endforeach()

# The libraries of ours that `lib` links directly (generator expressions, which choose among
# the ranks units, aside).
function(tandrel_linked_libraries lib out)
  get_target_property(_links ${lib} LINK_LIBRARIES)
  set(_ours "")
  foreach(_l IN LISTS _links)
    if(_l MATCHES "^tandrel_" AND NOT _l MATCHES "\\$<")
      list(APPEND _ours ${_l})
    endif()
  endforeach()
  set(${out} ${_ours} PARENT_SCOPE)
endfunction()

set(_include_rules "")
foreach(_lib IN LISTS _floor_libraries)
  tandrel_linked_libraries(${_lib} _links)
  foreach(_l IN LISTS _links)
    if(NOT DEFINED _floor_of_${_l})
      message(FATAL_ERROR "${_l}, linked by ${_lib}, has no floor in cmake/floors.cmake")
    endif()
    if(NOT _floor_of_${_l} LESS _floor_of_${_lib})
      message(FATAL_ERROR "${_lib} (floor ${_floor_of_${_lib}}) links ${_l} (floor "
                          "${_floor_of_${_l}}): a library links only libraries of lower floors")
    endif()
  endforeach()
  # The folders the library's sources may include from: its own and those of every library it
  # links, directly or not.
  get_target_property(_dir ${_lib} SOURCE_DIR)
  file(RELATIVE_PATH _dir ${PROJECT_SOURCE_DIR}/src ${_dir})
  set(_allowed ${_dir})
  set(_todo ${_links})
  set(_seen "")
  while(_todo)
    list(POP_FRONT _todo _l)
    if(_l IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_l})
    get_target_property(_ldir ${_l} SOURCE_DIR)
    file(RELATIVE_PATH _ldir ${PROJECT_SOURCE_DIR}/src ${_ldir})
    list(APPEND _allowed ${_ldir})
    tandrel_linked_libraries(${_l} _more)
    list(APPEND _todo ${_more})
  endwhile()
  list(REMOVE_DUPLICATES _allowed)
  list(JOIN _allowed " " _allowed)
  string(APPEND _include_rules "${_dir} ${_allowed}\n")
endforeach()
# Every library of src/ stands on a floor.
set(_dirs ${PROJECT_SOURCE_DIR})
while(_dirs)
  list(POP_FRONT _dirs _d)
  get_property(_sub DIRECTORY ${_d} PROPERTY SUBDIRECTORIES)
  list(APPEND _dirs ${_sub})
  if(NOT _d MATCHES "^${PROJECT_SOURCE_DIR}/src")
    continue()
  endif()
  get_property(_targets DIRECTORY ${_d} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_t IN LISTS _targets)
    get_target_property(_type ${_t} TYPE)
    if(_type STREQUAL "STATIC_LIBRARY" AND NOT DEFINED _floor_of_${_t})
      message(FATAL_ERROR "${_t} has no floor in cmake/floors.cmake")
    endif()
  endforeach()
endwhile()
file(WRITE ${PROJECT_BINARY_DIR}/house_floors.txt "${_include_rules}")

if(TANDREL_BUILD_TESTS)
  foreach(_lib IN LISTS _floor_libraries)
    add_executable(floor_link_${_lib} ${PROJECT_SOURCE_DIR}/cmake/floor_link.cpp)
    target_link_libraries(floor_link_${_lib} PRIVATE
                          "-Wl,--whole-archive" ${_lib} "-Wl,--no-whole-archive" ${_lib})
  endforeach()
  add_test(NAME house.includes
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/house_includes.sh ${PROJECT_SOURCE_DIR}/src
                   ${PROJECT_BINARY_DIR}/house_floors.txt)
endif()

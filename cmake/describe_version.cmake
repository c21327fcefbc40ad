# cmake -DVERSION=V -DSOURCE_DIR=D -DOUT=F -P describe_version.cmake
#
# Writes F, a header defining TANDREL_VERSION_TEXT: V and, when D is the top of a git work tree,
# what `git describe` says of it ("0.1.0 (git 7f893f6-dirty)"). Runs at every build; F is
# rewritten only when its text changes, so an unchanged version rebuilds nothing.
set(text "${VERSION}")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse --show-toplevel
                  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                  RESULT_VARIABLE top_status)
  # A source tree unpacked inside some other work tree is not described by that tree's history.
  if(top_status EQUAL 0 AND EXISTS "${top}")
    get_filename_component(top "${top}" REALPATH)
    get_filename_component(source "${SOURCE_DIR}" REALPATH)
    if(top STREQUAL source)
      # Without optional locks git only reads the tree, so a build never holds up a commit.
      execute_process(COMMAND ${CMAKE_COMMAND} -E env GIT_OPTIONAL_LOCKS=0
                              ${GIT_EXECUTABLE} -C ${SOURCE_DIR} describe --tags --always --dirty
                      OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                      RESULT_VARIABLE described_status)
      if(described_status EQUAL 0 AND described)
        set(text "${VERSION} (git ${described})")
      endif()
    endif()
  endif()
endif()
file(WRITE "${OUT}.new" "#define TANDREL_VERSION_TEXT \"${text}\"\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUT}.new" "${OUT}")
file(REMOVE "${OUT}.new")

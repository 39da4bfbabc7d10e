# check_layers(LIBS libs... NOLINUX libs... PROGRAMS libs...): the build fails when one of
# the static libraries LIBS (the PC's layers, bottom first) or PROGRAMS (the programs'
# libraries) calls a library of the set that it does not link, directly or through others:
# a layer above it, or one beside it. The layers named in NOLINUX (those above the host) are
# also held to never calling Linux themselves, and each of the programs' libraries to calling
# neither the host (pc_host; they reach it only through pc/dos, pc/bios and pc/hw) nor Linux.
# cmake/checklayers does each check with nm; the test Layers.LibrariesCallOnlyDown runs
# them again.

# The targets of the set that target links, directly or through others, into out.
function(_layers_linked target set out)
  set(found)
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(deps ${t} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(deps ${t} LINK_LIBRARIES)
    endif()
    foreach(d IN LISTS deps)
      if(TARGET ${d} AND NOT d IN_LIST found)
        list(APPEND found ${d})
        list(APPEND todo ${d})
      endif()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(check_layers)
  cmake_parse_arguments(PARSE_ARGV 0 L "" "" "LIBS;NOLINUX;PROGRAMS")
  set(all ${L_LIBS} ${L_PROGRAMS})
  find_program(LAYERS_NM NAMES ${CMAKE_NM} nm REQUIRED)
  set(script "set -e\n")
  foreach(lib IN LISTS all)
    _layers_linked(${lib} "${all}" linked)
    set(args)
    foreach(other IN LISTS all)
      if(NOT other STREQUAL lib AND NOT other IN_LIST linked)
        list(APPEND args $<TARGET_FILE:${other}>)
      endif()
    endforeach()
    if(args)
      list(PREPEND args "above:")
    endif()
    if(lib IN_LIST L_PROGRAMS)
      list(APPEND args past: $<TARGET_FILE:pc_host> nolinux)
    elseif(lib IN_LIST L_NOLINUX)
      list(APPEND args nolinux)
    endif()
    list(JOIN args " " args)
    string(APPEND script "sh ${CMAKE_SOURCE_DIR}/cmake/checklayers ${LAYERS_NM} "
                         "$<TARGET_FILE:${lib}> ${args}\n")
  endforeach()
  set(LAYERS_SCRIPT ${CMAKE_BINARY_DIR}/checklayers.sh PARENT_SCOPE)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/checklayers.sh CONTENT "${script}")
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/checklayers.stamp
    COMMAND sh ${CMAKE_BINARY_DIR}/checklayers.sh
    COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/checklayers.stamp
    DEPENDS ${all} ${CMAKE_SOURCE_DIR}/cmake/checklayers ${CMAKE_BINARY_DIR}/checklayers.sh
    COMMENT "Checking the calls between the layers")
  add_custom_target(layers ALL DEPENDS ${CMAKE_BINARY_DIR}/checklayers.stamp)
endfunction()

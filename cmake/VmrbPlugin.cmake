# How a plug-in library is built, once for every format folder under plugins/.
#
# vmrb_plugin_library(NAME OBJECTS <object library> [SOURCES <more sources>]
#                     [MAP <version script>])
#
# The library is the object library's code (and any further sources, such as
# a compiled resource bundle) behind a version script that exports nothing
# but what the script names: the registry learns of the plug-ins through the
# factories that register themselves at load, and the library's copies of
# the framework templates stay inside it, so that unloading it really
# unloads it. It lands in VMRB_BUILD_PLUGIN_DIR, where the tool, the Python
# module and the tests find it, and is installed in VMRB_PLUGIN_INSTALL_DIR.
# Every plug-in library is listed in the global property VMRB_PLUGIN_TARGETS,
# so that what loads the plug-in folder can wait for all of them.
set(VMRB_PLUGIN_LOCAL_MAP "${CMAKE_CURRENT_LIST_DIR}/plugin-exports-nothing.map")

function(vmrb_plugin_library name)
  cmake_parse_arguments(PLUGIN "" "OBJECTS;MAP" "SOURCES" ${ARGN})
  if(NOT PLUGIN_MAP)
    set(PLUGIN_MAP "${VMRB_PLUGIN_LOCAL_MAP}")
  endif()
  add_library(${name} SHARED ${PLUGIN_SOURCES} $<TARGET_OBJECTS:${PLUGIN_OBJECTS}>)
  target_link_libraries(${name} PRIVATE
    $<TARGET_PROPERTY:${PLUGIN_OBJECTS},INTERFACE_LINK_LIBRARIES>)
  # GCC marks some template statics STB_GNU_UNIQUE, which pins a library in
  # memory for good; without them dlclose really unloads the plug-in, so its
  # static destructors run and the host's registry lets go of it.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${PLUGIN_OBJECTS} PRIVATE -fno-gnu-unique)
    target_compile_options(${name} PRIVATE -fno-gnu-unique)
  endif()
  target_link_options(${name} PRIVATE "LINKER:--version-script=${PLUGIN_MAP}")
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS "${PLUGIN_MAP}")
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY "${VMRB_BUILD_PLUGIN_DIR}"
    # Installed in <libdir>/vemra/plugins, two levels below vemra-core.
    INSTALL_RPATH "$ORIGIN/../..")
  install(TARGETS ${name} LIBRARY DESTINATION "${VMRB_PLUGIN_INSTALL_DIR}")
  set_property(GLOBAL APPEND PROPERTY VMRB_PLUGIN_TARGETS ${name})
endfunction()

# Makes target wait for every plug-in library, so that a run from the build
# tree finds the whole plug-in folder; the top-level list ends by calling
# vmrb_connect_plugin_users(), once every plug-in is known.
function(vmrb_needs_plugins target)
  set_property(GLOBAL APPEND PROPERTY VMRB_PLUGIN_USERS ${target})
endfunction()
function(vmrb_connect_plugin_users)
  get_property(plugins GLOBAL PROPERTY VMRB_PLUGIN_TARGETS)
  get_property(users GLOBAL PROPERTY VMRB_PLUGIN_USERS)
  foreach(user ${users})
    add_dependencies(${user} ${plugins})
  endforeach()
endfunction()

# The page of `vmrb view`, bundled from web/src with esbuild and compiled into
# the tool (web/embed.cmake), so that the server answers a fixed set of files
# and reads nothing from the file system. Sets VMRB_VIEW_ASSETS_SOURCE, the
# generated C++ source to build into the tool.
#
# node_modules comes from package-lock.json by `npm ci` (which reaches the npm
# registry) when it is missing or older than the lock file; once there, the
# build needs no network. Without Node.js and npm the tool is built with a
# page that says so.
set(VMRB_WEB_DIR "${CMAKE_SOURCE_DIR}/web")
set(VMRB_PAGE_DIR "${CMAKE_BINARY_DIR}/web")
set(VMRB_VIEW_ASSETS_SOURCE "${VMRB_PAGE_DIR}/ViewAssets.cpp")
find_program(VMRB_NODE NAMES node nodejs)
find_program(VMRB_NPM npm)
if(VMRB_NODE AND VMRB_NPM)
  set(installed "${VMRB_WEB_DIR}/node_modules/.package-lock.json")
  add_custom_command(OUTPUT "${installed}"
    COMMAND "${VMRB_NPM}" ci --ignore-scripts --no-audit --no-fund --loglevel=error
    DEPENDS "${VMRB_WEB_DIR}/package.json" "${VMRB_WEB_DIR}/package-lock.json"
    WORKING_DIRECTORY "${VMRB_WEB_DIR}"
    COMMENT "Installing the viewer page's packages (npm ci)"
    VERBATIM)
  file(GLOB page_sources CONFIGURE_DEPENDS "${VMRB_WEB_DIR}/src/*")
  set(page_files "${VMRB_PAGE_DIR}/index.html" "${VMRB_PAGE_DIR}/viewer.js" "${VMRB_PAGE_DIR}/viewer.css")
  add_custom_command(OUTPUT ${page_files}
    COMMAND "${VMRB_NODE}" "${VMRB_WEB_DIR}/build.mjs" "${VMRB_PAGE_DIR}"
    DEPENDS ${page_sources} "${VMRB_WEB_DIR}/build.mjs" "${installed}"
    COMMENT "Bundling the viewer page"
    VERBATIM)
  add_custom_command(OUTPUT "${VMRB_VIEW_ASSETS_SOURCE}"
    COMMAND "${CMAKE_COMMAND}" -DDIR=${VMRB_PAGE_DIR} -DOUT=${VMRB_VIEW_ASSETS_SOURCE} -DBUILT=1
            -P "${VMRB_WEB_DIR}/embed.cmake"
    DEPENDS ${page_files} "${VMRB_WEB_DIR}/embed.cmake"
    COMMENT "Embedding the viewer page"
    VERBATIM)
else()
  message(STATUS "Node.js or npm not found: vmrb view is built without its page (scripts/setup installs them)")
  add_custom_command(OUTPUT "${VMRB_VIEW_ASSETS_SOURCE}"
    COMMAND "${CMAKE_COMMAND}" -DOUT=${VMRB_VIEW_ASSETS_SOURCE} -DBUILT=0 -P "${VMRB_WEB_DIR}/embed.cmake"
    DEPENDS "${VMRB_WEB_DIR}/embed.cmake"
    VERBATIM)
endif()

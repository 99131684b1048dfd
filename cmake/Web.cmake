# The browser edition (emcmake cmake): the game, the host-independent parts
# of the machine and the page's backend (src/pc/web/) make one page of three
# files, index.html, quelmordanix.js and quelmordanix.wasm, in QMX_WEB_DIR.
set(QMX_WEB_DIR ${CMAKE_SOURCE_DIR}/build/web CACHE PATH "Where the browser edition's page goes")
set(page_dir ${CMAKE_SOURCE_DIR}/src/pc/web)

file(GLOB web_sources CONFIGURE_DEPENDS ${page_dir}/*.cpp)
add_executable(quelmordanix ${CMAKE_SOURCE_DIR}/src/web_main.cpp ${web_sources})
target_link_libraries(quelmordanix PRIVATE qmx_game qmx_window qmx_client qmx_pc)
set_target_properties(quelmordanix PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${QMX_WEB_DIR})
target_link_options(quelmordanix PRIVATE
  # Waits for a key, a tone or a delay give the browser back and come back
  # when they are over, with the game's code as it is (ASYNCIFY).
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=131072
  -sALLOW_MEMORY_GROWTH -sENVIRONMENT=web
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free,_qmx_key,_qmx_touch_key,_qmx_blink,_qmx_screen_size,_qmx_import_name,_qmx_import,_qmx_import_refusal,_qmx_net_open,_qmx_net_message,_qmx_net_lost,_qmx_net_closed
  -sEXPORTED_RUNTIME_METHODS=stackSave,stackAlloc,stackRestore,stringToUTF8,UTF8ToString
  # The page's own code; the last, the page as the client of a game server.
  "SHELL:--pre-js ${page_dir}/folder.js" "SHELL:--pre-js ${page_dir}/screen.js" "SHELL:--pre-js ${page_dir}/touch.js"
  "SHELL:--pre-js ${page_dir}/page.js"
  "SHELL:--pre-js ${page_dir}/online.js")
set_property(TARGET quelmordanix APPEND PROPERTY LINK_DEPENDS ${page_dir}/folder.js ${page_dir}/screen.js
                                                               ${page_dir}/touch.js ${page_dir}/page.js ${page_dir}/online.js)
# The page itself, copied again whenever it changes.
add_custom_command(OUTPUT ${QMX_WEB_DIR}/index.html DEPENDS ${page_dir}/index.html
                   COMMAND ${CMAKE_COMMAND} -E copy ${page_dir}/index.html ${QMX_WEB_DIR}/index.html)
add_custom_target(quelmordanix_page ALL DEPENDS ${QMX_WEB_DIR}/index.html)

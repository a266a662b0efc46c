# The extraction driver, the destination output and the overwrite question:
# the installer's side of extraction, with its boxes and the prompt dialog.
add_library(kx_extract_driver STATIC
  ${CMAKE_CURRENT_LIST_DIR}/extraction_driver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/destination_output.cpp
  ${CMAKE_CURRENT_LIST_DIR}/overwrite_prompt.cpp)
target_include_directories(kx_extract_driver PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kx_extract_driver PUBLIC kx_extract kx_payload kx_state kx_os2_cp kx_os2_pm kx_resources)

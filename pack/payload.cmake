# The payload writer: installer descriptions, package archives and the
# installer file that kxpack builds. Included by pack/CMakeLists.txt.
add_library(kx_pack_payload STATIC
  ${CMAKE_CURRENT_LIST_DIR}/install_names.cpp
  ${CMAKE_CURRENT_LIST_DIR}/payload_archives.cpp
  ${CMAKE_CURRENT_LIST_DIR}/payload_description.cpp
  ${CMAKE_CURRENT_LIST_DIR}/payload_writer.cpp)
target_include_directories(kx_pack_payload PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# Names are checked with the installer's file layer rules (kx_os2_cp).
target_link_libraries(kx_pack_payload PUBLIC kx_pack kx_extract kx_payload kx_state kx_os2_cp)

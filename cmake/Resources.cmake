# Everything under resources/ is compiled into the plug-in as binary data.
file(GLOB_RECURSE OMBRIVE_RESOURCE_FILES CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/*.mp3
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/*.png
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/*.jpg
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/*.ttf
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/*.otf)

# The interface font comes from Debian's fonts-league-spartan; copied under the name the
# editor knows it by (BinaryData::interfaceFont_otf).
set(OMBRIVE_INTERFACE_FONT "/usr/share/fonts/opentype/league-spartan/LeagueSpartan-Medium.otf"
    CACHE FILEPATH "OpenType face embedded as the editor's typeface")
if(NOT EXISTS "${OMBRIVE_INTERFACE_FONT}")
    message(FATAL_ERROR "Interface font not found at ${OMBRIVE_INTERFACE_FONT} (Debian package fonts-league-spartan)")
endif()
configure_file("${OMBRIVE_INTERFACE_FONT}" "${CMAKE_CURRENT_BINARY_DIR}/fonts/interfaceFont.otf" COPYONLY)
list(APPEND OMBRIVE_RESOURCE_FILES "${CMAKE_CURRENT_BINARY_DIR}/fonts/interfaceFont.otf")

juce_add_binary_data(OmbriveResources NAMESPACE BinaryData SOURCES ${OMBRIVE_RESOURCE_FILES})
target_link_libraries(OmbriveDemo PRIVATE OmbriveResources)

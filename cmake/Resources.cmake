# Everything under resources/ is compiled into the plug-in as binary data.
file(GLOB_RECURSE OMBRIVE_RESOURCE_FILES CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/*.mp3
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/*.png
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/*.jpg
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/*.ttf
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/*.otf)

if(OMBRIVE_RESOURCE_FILES)
    juce_add_binary_data(OmbriveResources NAMESPACE BinaryData SOURCES ${OMBRIVE_RESOURCE_FILES})
    target_link_libraries(OmbriveDemo PRIVATE OmbriveResources)
endif()

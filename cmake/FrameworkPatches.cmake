# The VST3 wrapper trusts the size that a host state gives its private section. The plug-in builds the wrapper
# from a copy of the framework's file with cmake/framework-patches/juce_VST3_Wrapper.cpp.patch applied, made in
# the build tree at configure time; the installed framework stays untouched. A patch that no longer applies
# (a new framework release) stops the configure.
function(ombrive_use_patched_vst3_wrapper)
    find_program(PATCH_PROGRAM patch REQUIRED)

    get_target_property(modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    set(client "${modules}/juce_audio_plugin_client")
    set(original "${client}/VST3/juce_VST3_Wrapper.cpp")
    set(patchFile "${PROJECT_SOURCE_DIR}/cmake/framework-patches/juce_VST3_Wrapper.cpp.patch")
    set(patched "${PROJECT_BINARY_DIR}/framework-patched/juce_audio_plugin_client")
    set(scratch "${PROJECT_BINARY_DIR}/framework-patched/scratch")

    file(REMOVE_RECURSE "${scratch}")
    file(MAKE_DIRECTORY "${scratch}")
    file(COPY_FILE "${original}" "${scratch}/juce_VST3_Wrapper.cpp")
    execute_process(COMMAND "${PATCH_PROGRAM}" --batch --forward --no-backup-if-mismatch --reject-file=-
                            "${scratch}/juce_VST3_Wrapper.cpp" "${patchFile}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${patchFile} does not apply to ${original}:\n${output}")
    endif()

    # Only a changed result touches the copy, so a configure does not rebuild the wrapper.
    file(MAKE_DIRECTORY "${patched}/VST3")
    file(COPY_FILE "${scratch}/juce_VST3_Wrapper.cpp" "${patched}/VST3/juce_VST3_Wrapper.cpp" ONLY_IF_DIFFERENT)
    file(REMOVE_RECURSE "${scratch}")
    set(clientSource "${patched}/juce_audio_plugin_client_VST3.cpp")
    file(CONFIGURE OUTPUT "${clientSource}" CONTENT "#include \"VST3/juce_VST3_Wrapper.cpp\"\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}" "${patchFile}")

    # The copy's own includes ("../utility/...") are relative to the framework's VST3 folder.
    set_source_files_properties("${clientSource}" PROPERTIES INCLUDE_DIRECTORIES "${client}/VST3")

    # The wrapper target's client sources: the framework's VST3 file swapped for the copy.
    get_target_property(sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
    set(swapped ${sources})
    list(TRANSFORM swapped REPLACE "^${client}/juce_audio_plugin_client_VST3\\.cpp$" "${clientSource}")
    if(swapped STREQUAL sources)
        message(FATAL_ERROR "juce_audio_plugin_client_VST3 does not list ${client}/juce_audio_plugin_client_VST3.cpp")
    endif()
    set_target_properties(juce_audio_plugin_client_VST3 PROPERTIES INTERFACE_SOURCES "${swapped}")
endfunction()

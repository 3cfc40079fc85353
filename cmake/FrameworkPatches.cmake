# Two framework sources are built from patched copies, made in the build tree at configure time from the
# patches in cmake/framework-patches/; the installed framework stays untouched. A patch that no longer applies
# (a new framework release) stops the configure.
#
# - juce_VST3_Wrapper.cpp.patch: the VST3 wrapper trusts the size that a host state gives its private section,
#   applies that section (the bypass) before the plug-in has taken its own bytes, answers success for every state,
#   writes each piece of a stream read in pieces over the last and takes any count a read answers, so a negative
#   one threw std::bad_alloc out of setState.
# - juce_AudioProcessorValueTreeState.cpp.patch: the parameter tree's flush timer starts before the tree exists,
#   so a host that builds the processor on a thread of its own can have it flush a half-built state.

set(OMBRIVE_PATCHED_FRAMEWORK "${PROJECT_BINARY_DIR}/framework-patched")

# Copies <module>/<file> of the framework to the patched folder with its patch applied.
function(ombrive_patched_copy module file)
    find_program(PATCH_PROGRAM patch REQUIRED)

    get_target_property(modules juce::${module} INTERFACE_JUCE_MODULE_PATH)
    get_filename_component(name "${file}" NAME)
    set(original "${modules}/${module}/${file}")
    set(patchFile "${PROJECT_SOURCE_DIR}/cmake/framework-patches/${name}.patch")
    set(scratch "${OMBRIVE_PATCHED_FRAMEWORK}/scratch")

    file(REMOVE_RECURSE "${scratch}")
    file(MAKE_DIRECTORY "${scratch}")
    file(COPY_FILE "${original}" "${scratch}/${name}")
    execute_process(COMMAND "${PATCH_PROGRAM}" --batch --forward --no-backup-if-mismatch --reject-file=-
                            "${scratch}/${name}" "${patchFile}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${patchFile} does not apply to ${original}:\n${output}")
    endif()

    # Only a changed result touches the copy, so a configure does not rebuild the module.
    get_filename_component(folder "${OMBRIVE_PATCHED_FRAMEWORK}/${module}/${file}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(COPY_FILE "${scratch}/${name}" "${OMBRIVE_PATCHED_FRAMEWORK}/${module}/${file}" ONLY_IF_DIFFERENT)
    file(REMOVE_RECURSE "${scratch}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}" "${patchFile}")
endfunction()

# Replaces one of a framework target's interface sources with a source in the patched folder.
function(ombrive_swap_framework_source target original replacement)
    get_target_property(sources ${target} INTERFACE_SOURCES)
    set(swapped ${sources})
    list(TRANSFORM swapped REPLACE "^${original}$" "${replacement}")
    if(swapped STREQUAL sources)
        message(FATAL_ERROR "${target} does not list ${original}")
    endif()
    set_target_properties(${target} PROPERTIES INTERFACE_SOURCES "${swapped}")
endfunction()

function(ombrive_use_patched_vst3_wrapper)
    get_target_property(modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    set(client "${modules}/juce_audio_plugin_client")
    ombrive_patched_copy(juce_audio_plugin_client VST3/juce_VST3_Wrapper.cpp)

    set(clientSource "${OMBRIVE_PATCHED_FRAMEWORK}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp")
    file(CONFIGURE OUTPUT "${clientSource}" CONTENT "#include \"VST3/juce_VST3_Wrapper.cpp\"\n")

    # The copy's own includes ("../utility/...") are relative to the framework's VST3 folder; only the plug-in's
    # own folder builds the wrapper.
    set_source_files_properties("${clientSource}" PROPERTIES INCLUDE_DIRECTORIES "${client}/VST3")
    ombrive_swap_framework_source(juce_audio_plugin_client_VST3 "${client}/juce_audio_plugin_client_VST3.cpp"
                                  "${clientSource}")
endfunction()

function(ombrive_use_patched_parameter_state)
    get_target_property(modules juce::juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
    set(module "${modules}/juce_audio_processors")
    set(patchedFile utilities/juce_AudioProcessorValueTreeState.cpp)
    ombrive_patched_copy(juce_audio_processors ${patchedFile})

    # The module's own source beside the patched file, its other quoted includes pointed at the framework's
    # folder: every target that builds the module (the host tools too, in other folders) finds them.
    file(READ "${module}/juce_audio_processors.cpp" content)
    string(REGEX REPLACE "#include \"([^\"]+)\"" "#include \"${module}/\\1\"" content "${content}")
    string(REPLACE "\"${module}/${patchedFile}\"" "\"${patchedFile}\"" content "${content}")
    if(NOT content MATCHES "#include \"${patchedFile}\"")
        message(FATAL_ERROR "${module}/juce_audio_processors.cpp does not include ${patchedFile}")
    endif()
    set(moduleSource "${OMBRIVE_PATCHED_FRAMEWORK}/juce_audio_processors/juce_audio_processors.cpp")
    file(WRITE "${moduleSource}.new" "${content}")
    file(COPY_FILE "${moduleSource}.new" "${moduleSource}" ONLY_IF_DIFFERENT)
    file(REMOVE "${moduleSource}.new")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${module}/juce_audio_processors.cpp")

    ombrive_swap_framework_source(juce_audio_processors "${module}/juce_audio_processors.cpp" "${moduleSource}")
endfunction()

# Run by `cmake --install` (and cpack) for the libbetabriteusb-dev component:
# writes betabriteusb.pc straight into the install, naming the prefix of this
# install, which `cmake --install --prefix` may give only now. Written there
# rather than in the build folder, which the one installing may not own.
# Given: betabrite_pc_template, betabrite_pc_folder (the libdir's pkgconfig,
# under the prefix or absolute), betabrite_pc_LIBDIR, betabrite_pc_INCLUDEDIR
# and PROJECT_VERSION.
if(IS_ABSOLUTE "${betabrite_pc_folder}")
  set(betabrite_pc_file "$ENV{DESTDIR}${betabrite_pc_folder}/betabriteusb.pc")
else()
  set(betabrite_pc_file "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${betabrite_pc_folder}/betabriteusb.pc")
endif()
message(STATUS "Installing: ${betabrite_pc_file}")
configure_file("${betabrite_pc_template}" "${betabrite_pc_file}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${betabrite_pc_file}")

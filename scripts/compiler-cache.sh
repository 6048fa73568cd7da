# Sourced by the build scripts: with ccache installed, sources compiled before (in this clone or
# another one of the same tree) are not compiled again. Sets `launcher` to the CMake arguments.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$root"
  # Debug builds (the sanitizer build) hit the cache from another clone's folder too; their line
  # tables name the sources relative to the build folder.
  export CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

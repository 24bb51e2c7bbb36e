"""Weight files: the tensor catalogue of the four networks, untrained weights, and the C++ sources the build
compiles in (standard library only, so the build needs no third-party package)."""

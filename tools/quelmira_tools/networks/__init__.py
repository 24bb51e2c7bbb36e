"""The four networks in PyTorch (trainable mirrors) and the reference vectors the C++ networks are checked
against."""

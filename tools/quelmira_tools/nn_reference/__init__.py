"""PyTorch mirror of the layer library in nn/.

Each module computes over whole sequences (batch, channels, time or
positions), which is what training needs, and can export its parameters as
the flat tensors the C++ setters take, in the order they take them.
"""

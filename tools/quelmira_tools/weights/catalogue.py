"""The tensor catalogue of the four networks: each tensor's name and shape in the order the C++ network
constructors load them, with the fans its initialisation scales by. The untrained-weight generator and the
PyTorch mirrors both read it, so the weight files they write list the same tensors.
"""

GRU_UNITS = 256


def conv(name, outputs, inputs, kernel):
    """A convolution or dense layer: weights [out][in] or [out][in][3], then bias."""
    shape = [outputs, inputs] if kernel == 1 else [outputs, inputs, kernel]
    return [
        {"name": name + ".weights", "shape": shape, "fan": (inputs * kernel, outputs * kernel)},
        {"name": name + ".bias", "shape": [outputs]},
    ]


def gru(name, inputs):
    """A gated recurrent layer: input kernel, recurrent kernel, input bias, recurrent bias."""
    rows = 3 * GRU_UNITS
    return [
        {"name": name + ".inputWeights", "shape": [rows, inputs], "fan": (inputs, GRU_UNITS)},
        {"name": name + ".recurrentWeights", "shape": [rows, GRU_UNITS], "fan": (GRU_UNITS, GRU_UNITS)},
        {"name": name + ".inputBias", "shape": [rows]},
        {"name": name + ".recurrentBias", "shape": [rows]},
    ]


def autoeq_curve_network():
    tensors = []
    tensors += conv("encoderConv1", 8, 1, 3)
    tensors += conv("encoderConv2", 16, 8, 3)
    tensors += conv("encoderConv3", 24, 16, 3)
    tensors += conv("encoderConv4", 4, 24, 1)
    tensors += conv("bottleneckDense", 128, 256, 1)
    tensors += conv("decoderConv1", 64, 8, 3)
    tensors += conv("decoderConv2", 32, 64, 3)
    tensors += conv("decoderConv3", 24, 32, 3)
    tensors += conv("decoderConv4", 16, 24, 3)
    tensors += conv("decoderConv5", 1, 16, 1)
    tensors += gru("gru1", 132)
    tensors += gru("gru2", GRU_UNITS)
    tensors += gru("gru3", GRU_UNITS)
    return tensors


def autoeq_band_network():
    return conv("inputConv", 256, 128, 1) + conv("hiddenConv", 256, 256, 1) + conv("outputConv", 9, 256, 1)


def vad_network():
    tensors = []
    tensors += conv("encoder1", 4, 1, 3)
    tensors += conv("encoder2", 8, 4, 3)
    tensors += conv("encoder3", 16, 8, 3)
    tensors += conv("encoder4", 32, 16, 3)
    tensors += conv("encoder5", 4, 32, 1)
    tensors += conv("inputConv", 16, 24, 1)
    tensors += conv("outputConv", 1, 16, 1)
    for block in range(1, 7):
        prefix = "block%d." % block
        tensors += conv(prefix + "branchInput", 16, 16, 1)
        tensors += conv(prefix + "branchDilated", 16, 16, 3)
        tensors += conv(prefix + "output", 16, 16, 1)
    return tensors


def noise_reduction_network():
    tensors = []
    tensors += conv("encoder1", 16, 1, 3)
    tensors += conv("encoder2", 16, 16, 3)
    tensors += conv("encoder3", 32, 16, 3)
    tensors += conv("encoder4", 32, 32, 3)
    tensors += conv("encoder5", 64, 32, 3)
    tensors += conv("encoder6", 16, 64, 1)
    tensors += conv("inputConv", 256, 512, 1)
    tensors += conv("outputConv", 256, 256, 1)
    for block in range(1, 13):
        for branch in range(8):
            prefix = "block%d.branch%d." % (block, branch)
            tensors += conv(prefix + "input", 32, 256, 1)
            tensors += conv(prefix + "dilated", 32, 32, 3)
        tensors += conv("block%d.output" % block, 256, 256, 1)
    return tensors


# network file name, C++ accessor prefix, tensor catalogue, expected (tensors, values)
NETWORKS = [
    ("autoeq_curve_network", "autoEQCurveNetwork", autoeq_curve_network, (32, 1134917)),
    ("autoeq_band_network", "autoEQBandNetwork", autoeq_band_network, (6, 101129)),
    ("vad_network", "vadNetwork", vad_network, (50, 10605)),
    ("noise_reduction_network", "noiseReductionNetwork", noise_reduction_network, (424, 2086880)),
]


def lookup(network):
    """(C++ accessor prefix, tensors, expected (tensors, values)) of a network by its file name."""
    for name, symbol, tensors, expected in NETWORKS:
        if name == network:
            return symbol, tensors(), expected
    raise KeyError(network)

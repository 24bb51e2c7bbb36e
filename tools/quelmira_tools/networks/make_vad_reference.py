#!/usr/bin/python3
"""Writes tests/models/golden/vad_network.txt, the reference that
tests/models/VADNetworkTests.cpp checks the voice-activity network against.

From the repository root:  PYTHONPATH=tools /usr/bin/python3 -m quelmira_tools.networks.make_vad_reference

The network is assembled from the PyTorch layer mirrors in nn_reference
and run in double precision over whole sequences: the band encoder on every
frame at once (frames as the batch), the dense and residual layers along time.
Weights and features come from the shared generator (nn_reference/golden.py),
so the file lists only their seeds and the expected logits. The stream is
restarted from a clean state at RESET_AT, as VADNetwork::reset must do.
"""

import os

import numpy as np
import torch
import torch.nn.functional as F

from quelmira_tools import REPO
from quelmira_tools.nn_reference import layers
from quelmira_tools.nn_reference.golden import GoldenWriter, power_of_two_scale

OUT = os.path.join(REPO, "tests", "models", "golden", "vad_network.txt")
FRAMES = 170
RESET_AT = 140
DILATIONS = (1, 2, 4, 8, 16, 32)


class VADReference(torch.nn.Module):
    def __init__(self):
        super().__init__()
        self.encoders = torch.nn.ModuleList([
            layers.BandConv1D(1, 4, 3, 1, "none"),
            layers.BandConv1D(4, 8, 3, 2, "relu"),
            layers.BandConv1D(8, 16, 3, 2, "relu"),
            layers.BandConv1D(16, 32, 3, 2, "relu"),
            layers.BandConv1D(32, 4, 1, 1, "relu"),
        ])
        self.input_conv = layers.StreamingConv1D(24, 16, 1)
        self.blocks = torch.nn.ModuleList([layers.ResidualBlock(16, 1, d) for d in DILATIONS])
        self.output_conv = layers.StreamingConv1D(16, 1, 1)

    def loading_order(self):
        """(module, fan-in of its weights) in the order the 50 tensors are installed."""
        return [(self.encoders[0], 3), (self.encoders[1], 12), (self.encoders[2], 24), (self.encoders[3], 48),
                (self.encoders[4], 32), (self.input_conv, 24), (self.output_conv, 16)] + \
               [(block, None) for block in self.blocks]

    def forward(self, features):  # (frames, 48) -> logits (frames,)
        frames = features.shape[0]
        x = features.unsqueeze(1)
        for encoder in self.encoders:
            x = encoder(x)                                  # (frames, 4, 6) at the end
        flat = x.transpose(1, 2).reshape(frames, 24)        # element 4p + c
        h = self.input_conv(flat.T.unsqueeze(0))            # (1, 16, frames)
        h = F.relu(layers.layer_norm_channels(h))
        for block in self.blocks:
            h = block(h)
        return self.output_conv(h)[0, 0]


def main():
    writer = GoldenWriter(OUT, ["Voice-activity network reference; regenerate with python3 -m quelmira_tools.networks.make_vad_reference.",
                                "gen lines: the 50 tensors in loading order, then the features (frames x 48)."])
    writer.case("vad_network", frames=FRAMES, reset_at=RESET_AT)

    network = VADReference().double()
    names = [f"{layer}.{kind}" for layer in ("encoder1", "encoder2", "encoder3", "encoder4", "encoder5",
                                             "inputConv", "outputConv") for kind in ("weights", "bias")]
    names += [f"block{k}.{conv}.{kind}" for k in range(1, 7)
              for conv in ("branchInput", "branchDilated", "output") for kind in ("weights", "bias")]
    for module, fan_in in network.loading_order():
        if fan_in is None:  # a residual block: input, dilated and output convolutions
            shapes = [(256, 16), (16, 1), (768, 48), (16, 1), (256, 16), (16, 1)]
        else:
            weights = sum(p.numel() for name, p in module.named_parameters() if name.endswith("weight"))
            biases = sum(p.numel() for name, p in module.named_parameters() if name.endswith("bias"))
            shapes = [(weights, fan_in), (biases, 1)]
        tensors = [writer.gen(names.pop(0), count, 0.25 if fan == 1 else power_of_two_scale(fan))
                   for count, fan in shapes]
        module.import_tensors(tensors)

    features = writer.gen("features", FRAMES * 48, 1.0).reshape(FRAMES, 48)
    with torch.no_grad():
        logits = np.concatenate([
            network(torch.from_numpy(features[:RESET_AT].astype(np.float64))).numpy(),
            network(torch.from_numpy(features[RESET_AT:].astype(np.float64))).numpy(),
        ])
    writer.data("logits", logits)
    writer.end()
    writer.write()


if __name__ == "__main__":
    main()

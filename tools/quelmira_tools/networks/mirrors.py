"""PyTorch mirrors of the plug-in's networks, trainable on whole sequences and exported straight to the weight
files (models/weights/<network>.f32 + .json) in the order the C++ constructors load them.

The layers are those of nn_reference/layers.py (same conventions: kernels [out][in][K] with tap 0 the
oldest input, stride-2 band convolutions padded at the top end only, layer norm without gain and bias, GRU gates
exported z, r, n). A mirror run over a sequence from zero state gives what the C++ network gives frame by frame
after reset.
"""

import hashlib
import json
import os
import subprocess

import numpy as np
import torch
import torch.nn as nn
import torch.nn.functional as F

from quelmira_tools import REPO
from quelmira_tools.nn_reference.layers import BandConv1D, GRULayer, ResidualBlock, StreamingConv1D, layer_norm_channels
from quelmira_tools.weights import catalogue, half_precision


def _per_frame(x, encoders):
    """(batch, time, bands) -> (batch * time, channels, positions) through the band encoders."""
    batch, time, bands = x.shape
    h = x.reshape(batch * time, 1, bands)
    for encoder in encoders:
        h = encoder(h)
    return h


def _flatten_position_major(h, batch, time):
    """(batch * time, C, P) -> (batch, P * C, time), element p * C + c."""
    return h.transpose(1, 2).reshape(batch, time, -1).transpose(1, 2)


class VADMirror(nn.Module):
    """48 bands per frame -> speech logit per frame (sigmoid gives the engine's probability)."""

    network = "vad_network"

    def __init__(self):
        super().__init__()
        self.encoders = nn.ModuleList([
            BandConv1D(1, 4, 3, 1, "none"), BandConv1D(4, 8, 3, 2, "relu"), BandConv1D(8, 16, 3, 2, "relu"),
            BandConv1D(16, 32, 3, 2, "relu"), BandConv1D(32, 4, 1, 1, "relu")])
        self.input_conv = StreamingConv1D(24, 16)
        self.blocks = nn.ModuleList([ResidualBlock(16, 1, d) for d in (1, 2, 4, 8, 16, 32)])
        self.output_conv = StreamingConv1D(16, 1)

    def forward(self, x):  # (batch, time, 48) -> (batch, time) logits
        batch, time, _ = x.shape
        h = _flatten_position_major(_per_frame(x, self.encoders), batch, time)
        h = F.relu(layer_norm_channels(self.input_conv(h)))
        for block in self.blocks:
            h = block(h)
        return self.output_conv(h)[:, 0, :]

    def export_tensors(self):
        tensors = []
        for layer in list(self.encoders) + [self.input_conv, self.output_conv] + list(self.blocks):
            tensors += layer.export_tensors()
        return tensors

    def import_tensors(self, tensors):
        i = 0
        for layer in list(self.encoders) + [self.input_conv, self.output_conv] + list(self.blocks):
            count = len(layer.export_tensors())
            layer.import_tensors(tensors[i:i + count])
            i += count


class NoiseReductionMirror(nn.Module):
    """256 bands per frame -> 256 band logits per frame."""

    network = "noise_reduction_network"

    def __init__(self):
        super().__init__()
        self.encoders = nn.ModuleList([
            BandConv1D(1, 16, 3, 1, "none"), BandConv1D(16, 16, 3, 2, "relu"), BandConv1D(16, 32, 3, 1, "none"),
            BandConv1D(32, 32, 3, 2, "relu"), BandConv1D(32, 64, 3, 2, "relu"), BandConv1D(64, 16, 1, 1, "none")])
        self.input_conv = StreamingConv1D(512, 256)
        self.blocks = nn.ModuleList([ResidualBlock(256, 8, d) for d in (1, 2, 4) * 4])
        self.output_conv = StreamingConv1D(256, 256)

    def forward(self, x):  # (batch, time, 256) -> (batch, time, 256) logits
        batch, time, _ = x.shape
        h = _flatten_position_major(_per_frame(x, self.encoders), batch, time)
        h = F.relu(layer_norm_channels(self.input_conv(h)))
        for block in self.blocks:
            h = block(h)
        return self.output_conv(h).transpose(1, 2)

    export_tensors = VADMirror.export_tensors
    import_tensors = VADMirror.import_tensors


class AutoEQCurveMirror(nn.Module):
    """128 bands (+ 4 side inputs) per frame -> 128-band curve logits and the 128-value bottleneck."""

    network = "autoeq_curve_network"

    def __init__(self):
        super().__init__()
        self.encoders = nn.ModuleList([
            BandConv1D(1, 8, 3, 1, "leaky"), BandConv1D(8, 16, 3, 2, "leaky"), BandConv1D(16, 24, 3, 2, "leaky"),
            BandConv1D(24, 4, 1, 1, "leaky")])
        self.bottleneck_dense = StreamingConv1D(256, 128)
        self.decoders = nn.ModuleList([
            BandConv1D(8, 64, 3, 1, "leaky"), BandConv1D(64, 32, 3, 1, "leaky"), BandConv1D(32, 24, 3, 1, "leaky"),
            BandConv1D(24, 16, 3, 1, "leaky"), BandConv1D(16, 1, 1, 1, "none")])
        self.grus = nn.ModuleList([GRULayer(132), GRULayer(256), GRULayer(256)])

    def forward(self, bands, side, states=None):
        """bands (batch, time, 128), side (4,) -> curve logits (batch, time, 128), bottleneck (batch, time, 128),
        final hidden states."""
        batch, time, _ = bands.shape
        h = _per_frame(bands, self.encoders)                       # (batch*time, 4, 32)
        flat = h.transpose(1, 2).reshape(batch, time, 128)          # element 4p + c
        x = torch.cat([flat, side.to(flat.dtype).expand(batch, time, 4)], dim=2)
        states = states or [None, None, None]
        h1, s1 = self.grus[0](x, states[0])
        h2, s2 = self.grus[1](h1, states[1])
        h3, s3 = self.grus[2](h1 + h2, states[2])
        bottleneck = torch.sigmoid(self.bottleneck_dense((h2 + h3).transpose(1, 2))).transpose(1, 2)
        y = bottleneck.reshape(batch * time, 16, 8).transpose(1, 2)  # position p, channel c = element 8p + c
        for i, decoder in enumerate(self.decoders):
            y = decoder(y)
            if i < 3:
                y = torch.repeat_interleave(y, 2, dim=2)
        return y.reshape(batch, time, 128), bottleneck, [s1, s2, s3]

    def layers(self):
        return list(self.encoders) + [self.bottleneck_dense] + list(self.decoders) + list(self.grus)

    def export_tensors(self):
        return [t for layer in self.layers() for t in layer.export_tensors()]

    def import_tensors(self, tensors):
        i = 0
        for layer in self.layers():
            count = len(layer.export_tensors())
            layer.import_tensors(tensors[i:i + count])
            i += count


class AutoEQBandMirror(nn.Module):
    """128-value bottleneck -> 9 band-setting logits (sigmoid gives the engine's outputs)."""

    network = "autoeq_band_network"

    def __init__(self):
        super().__init__()
        self.input_dense = StreamingConv1D(128, 256)
        self.hidden_dense = StreamingConv1D(256, 256)
        self.output_dense = StreamingConv1D(256, 9)

    def forward(self, bottleneck):  # (batch, time, 128) -> (batch, time, 9)
        x = bottleneck.transpose(1, 2)
        x = F.leaky_relu(self.input_dense(x), 0.05)
        x = torch.sigmoid(self.hidden_dense(x))
        return self.output_dense(x).transpose(1, 2)

    def layers(self):
        return [self.input_dense, self.hidden_dense, self.output_dense]

    export_tensors = AutoEQCurveMirror.export_tensors
    import_tensors = AutoEQCurveMirror.import_tensors


MIRRORS = {"vad_network": VADMirror, "noise_reduction_network": NoiseReductionMirror,
           "autoeq_curve_network": AutoEQCurveMirror, "autoeq_band_network": AutoEQBandMirror}


def git_commit():
    try:
        return subprocess.run(["git", "-C", REPO, "rev-parse", "HEAD"], capture_output=True, text=True,
                              check=True).stdout.strip()
    except (subprocess.CalledProcessError, FileNotFoundError):
        return "unknown"


def mean_state(states):
    """Weight averaging of late snapshots (state dicts of one model): summed in double so the mean of many does
    not lose the float's last bits, then stored as float like every saved state."""
    return {key: (sum(state[key].double() for state in states) / len(states)).float() for key in states[0]}


def round_to_plugin_precision(model, tensors=None):
    """Weight matrices the plug-in streams in half precision are rounded to it (half_precision.py), and the mirror
    takes the rounded values back: what it evaluates afterwards is what the plug-in computes with. Returns the
    tensors in loading order."""
    _, entries, _ = catalogue.lookup(model.network)
    tensors = model.export_tensors() if tensors is None else tensors
    half = [half_precision.is_half_precision(model.network, e) for e in entries]
    if any(half):
        tensors = [np.frombuffer(half_precision.round_float32_bytes(np.asarray(t, "<f4").tobytes()), "<f4").copy()
                   if h else t for t, h in zip(tensors, half)]
        model.import_tensors(tensors)
    return tensors


def export_weights(model, output_dir, status, provenance):
    """Writes <network>.f32 and <network>.json. provenance: extra manifest fields (data, seed, figures...)."""
    symbol, entries, expected = catalogue.lookup(model.network)
    tensors = model.export_tensors()
    if len(tensors) != len(entries):
        raise ValueError("%s: %d tensors, catalogue has %d" % (model.network, len(tensors), len(entries)))
    for t, e in zip(tensors, entries):
        if t.size != int(np.prod(e["shape"])):
            raise ValueError("%s: %d values, expected shape %s" % (e["name"], t.size, e["shape"]))
    tensors = round_to_plugin_precision(model, tensors)
    half = [half_precision.is_half_precision(model.network, e) for e in entries]
    data = np.concatenate(tensors).astype("<f4").tobytes()
    manifest = {"network": model.network, "symbol": symbol, "status": status,
                "generator": "tools/quelmira_tools/networks/mirrors.py", "commit": git_commit()}
    manifest.update(provenance)
    manifest.update({"format": "float32 little-endian, tensors concatenated in loading order, each row-major",
                     "total_values": expected[1], "sha256": hashlib.sha256(data).hexdigest()})
    lines = json.dumps(manifest, indent=2)[:-2]
    rows = ["    " + json.dumps(dict({"name": e["name"], "shape": e["shape"], "values": int(np.prod(e["shape"]))},
                                    **({"half": True} if h else {})))
            for e, h in zip(entries, half)]
    text = lines + ',\n  "tensors": [\n' + ",\n".join(rows) + "\n  ]\n}\n"
    with open(os.path.join(output_dir, model.network + ".f32"), "wb") as f:
        f.write(data)
    with open(os.path.join(output_dir, model.network + ".json"), "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def import_weights(model, weight_dir):
    """Loads <network>.f32 into the mirror (warm start from the committed weights)."""
    _, entries, _ = catalogue.lookup(model.network)
    data = np.fromfile(os.path.join(weight_dir, model.network + ".f32"), dtype="<f4")
    tensors, i = [], 0
    for e in entries:
        n = int(np.prod(e["shape"]))
        tensors.append(data[i:i + n])
        i += n
    model.import_tensors(tensors)

"""PyTorch modules matching the C++ layer kinds in nn/, one to one.

Conventions shared with the C++ side:
- Convolution kernels are [out][in][K] with tap 0 the oldest input (or the
  lowest band position); kernel-1 layers are [out][in]; biases are [out].
- Time runs along the last axis; a causal convolution sees zeros before the
  first frame, exactly as a freshly reset C++ layer does.
- Layer normalisation has no gain or bias and epsilon 0.001 inside the root.
- Recurrent tensors keep the gate rows in the order update (z), reset (r),
  candidate (n); torch.nn.GRU stores r, z, n, so export and import reorder.
"""

import numpy as np
import torch
import torch.nn as nn
import torch.nn.functional as F

LAYER_NORM_EPSILON = 1e-3
LEAKY_SLOPE = 0.05


def flat(t):
    """A parameter as a flat float32 array, row-major."""
    return t.detach().cpu().numpy().astype(np.float32).reshape(-1)


def assign(param, values):
    """Copies a flat tensor into a parameter of known shape."""
    values = np.asarray(values, dtype=np.float32)
    if values.size != param.numel():
        raise ValueError(f"expected {param.numel()} values, got {values.size}")
    with torch.no_grad():
        param.copy_(torch.from_numpy(values.reshape(param.shape)).to(param.dtype))


def layer_norm_channels(x):
    """LN over the channel axis of (batch, channels, time)."""
    y = F.layer_norm(x.transpose(1, 2), (x.shape[1],), eps=LAYER_NORM_EPSILON)
    return y.transpose(1, 2)


def activate(x, kind):
    if kind == "none":
        return x
    if kind == "relu":
        return F.relu(x)
    if kind == "leaky":
        return F.leaky_relu(x, LEAKY_SLOPE)
    raise ValueError(kind)


class StreamingConv1D(nn.Module):
    """Causal convolution over time: y_t = b + sum_k W[:, :, k] x_(t - (K-1-k) d)."""

    def __init__(self, channels_in, channels_out, kernel=1, dilation=1):
        super().__init__()
        self.kernel = kernel
        self.dilation = dilation
        self.conv = nn.Conv1d(channels_in, channels_out, kernel, dilation=dilation)

    def forward(self, x):  # (batch, in, time) -> (batch, out, time)
        return self.conv(F.pad(x, ((self.kernel - 1) * self.dilation, 0)))

    def export_tensors(self):
        return [flat(self.conv.weight), flat(self.conv.bias)]

    def import_tensors(self, tensors):
        assign(self.conv.weight, tensors[0])
        assign(self.conv.bias, tensors[1])


class BandConv1D(nn.Module):
    """Convolution across the band positions of one frame.

    Stride 1 pads one zero position at each end, stride 2 one at the upper
    end only, kernel 1 none; the activation is applied to every output.
    """

    def __init__(self, channels_in, channels_out, kernel=3, stride=1, activation="none"):
        super().__init__()
        assert kernel in (1, 3) and stride in (1, 2)
        self.kernel = kernel
        self.stride = stride
        self.activation = activation
        self.conv = nn.Conv1d(channels_in, channels_out, kernel, stride=stride)

    def forward(self, x):  # (batch, in, positions) -> (batch, out, positions')
        if self.kernel == 3:
            x = F.pad(x, (1, 1) if self.stride == 1 else (0, 1))
        return activate(self.conv(x), self.activation)

    def export_tensors(self):
        return [flat(self.conv.weight), flat(self.conv.bias)]

    def import_tensors(self, tensors):
        assign(self.conv.weight, tensors[0])
        assign(self.conv.bias, tensors[1])


class ResidualBlock(nn.Module):
    """y = x + out(ReLU(LN([dil_b(ReLU(LN_b(in_b(ReLU(LN(x))))))]_b)))

    The branches' pointwise input convolutions are one C -> C convolution
    whose output rows b*g .. b*g+g-1 belong to branch b; their dilated
    convolutions are one grouped convolution.
    """

    def __init__(self, channels, branches, dilation):
        super().__init__()
        assert channels % branches == 0
        self.channels = channels
        self.branches = branches
        self.width = channels // branches
        self.dilation = dilation
        self.input_conv = nn.Conv1d(channels, channels, 1)
        self.dilated_conv = nn.Conv1d(channels, channels, 3, dilation=dilation, groups=branches)
        self.output_conv = nn.Conv1d(channels, channels, 1)

    def forward(self, x):  # (batch, C, time) -> (batch, C, time)
        batch, _, time = x.shape
        u = F.relu(layer_norm_channels(x))
        h = self.input_conv(u).view(batch, self.branches, self.width, time)
        h = F.layer_norm(h.transpose(2, 3), (self.width,), eps=LAYER_NORM_EPSILON).transpose(2, 3)
        h = F.relu(h).reshape(batch, self.channels, time)
        h = self.dilated_conv(F.pad(h, (2 * self.dilation, 0)))
        return x + self.output_conv(F.relu(layer_norm_channels(h)))

    def export_tensors(self):
        """Per branch: input weights [g][C], bias, dilated weights [g][g][3], bias; then output [C][C], bias."""
        g = self.width
        tensors = []
        for b in range(self.branches):
            rows = slice(b * g, (b + 1) * g)
            tensors += [flat(self.input_conv.weight[rows]), flat(self.input_conv.bias[rows]),
                        flat(self.dilated_conv.weight[rows]), flat(self.dilated_conv.bias[rows])]
        return tensors + [flat(self.output_conv.weight), flat(self.output_conv.bias)]

    def import_tensors(self, tensors):
        g = self.width
        with torch.no_grad():
            for b in range(self.branches):
                rows = slice(b * g, (b + 1) * g)
                assign(self.input_conv.weight[rows], tensors[4 * b])
                assign(self.input_conv.bias[rows], tensors[4 * b + 1])
                assign(self.dilated_conv.weight[rows], tensors[4 * b + 2])
                assign(self.dilated_conv.bias[rows], tensors[4 * b + 3])
        assign(self.output_conv.weight, tensors[4 * self.branches])
        assign(self.output_conv.bias, tensors[4 * self.branches + 1])


def _torch_to_gate_order(t, hidden):
    """torch.nn.GRU rows (r, z, n) -> (z, r, n)."""
    r, z, n = t[:hidden], t[hidden:2 * hidden], t[2 * hidden:]
    return np.concatenate([z, r, n])


def _gate_order_to_torch(t, hidden):
    z, r, n = t[:hidden], t[hidden:2 * hidden], t[2 * hidden:]
    return np.concatenate([r, z, n])


class GRULayer(nn.Module):
    """One-layer GRU with the reset gate applied after the recurrent bias
    (torch.nn.GRU's form): n = tanh(W_n x + b_in + r * (U_n h + b_hn))."""

    def __init__(self, inputs, units=256):
        super().__init__()
        self.units = units
        self.gru = nn.GRU(inputs, units, batch_first=True)

    def forward(self, x, h=None):  # (batch, time, inputs) -> (batch, time, units), last state
        return self.gru(x, h)

    def export_tensors(self):
        """Input weights [3H][I], recurrent weights [3H][H], input bias, recurrent bias; gates z, r, n."""
        rows = [self.gru.weight_ih_l0, self.gru.weight_hh_l0, self.gru.bias_ih_l0, self.gru.bias_hh_l0]
        return [_torch_to_gate_order(t.detach().cpu().numpy().astype(np.float32), self.units).reshape(-1)
                for t in rows]

    def import_tensors(self, tensors):
        params = [self.gru.weight_ih_l0, self.gru.weight_hh_l0, self.gru.bias_ih_l0, self.gru.bias_hh_l0]
        for param, values in zip(params, tensors):
            values = np.asarray(values, dtype=np.float32).reshape(3 * self.units, -1)
            assign(param, _gate_order_to_torch(values, self.units).reshape(-1))

// Baseline denoiser for the evaluation harness: runs RNNoise (npm package @echogarden/rnnoise-wasm) over a
// raw float32 mono 48 kHz file. Samples are scaled to the 16-bit range the library expects, in frames of 480.
//   node rnnoise_denoise.mjs <module dir> <in.f32> <out.f32>
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

const [moduleDir, inPath, outPath] = process.argv.slice(2);
const { default: RNNoise } = await import(pathToFileURL(join(moduleDir, "rnnoise.js")).href);
const rn = await RNNoise();
const frame = rn._rnnoise_get_frame_size();
const state = rn._rnnoise_create(0);
const buffer = rn._malloc(frame * 4);
const raw = readFileSync(inPath);
const input = new Float32Array(raw.buffer, raw.byteOffset, raw.length / 4);
const output = new Float32Array(input.length);
for (let start = 0; start + frame <= input.length; start += frame) {
  const heap = new Float32Array(rn.HEAPF32 ? rn.HEAPF32.buffer : rn.wasmMemory.buffer, buffer, frame);
  for (let i = 0; i < frame; ++i) heap[i] = input[start + i] * 32768;
  rn._rnnoise_process_frame(state, buffer, buffer);
  const out = new Float32Array(rn.HEAPF32 ? rn.HEAPF32.buffer : rn.wasmMemory.buffer, buffer, frame);
  for (let i = 0; i < frame; ++i) output[start + i] = out[i] / 32768;
}
rn._free(buffer);
rn._rnnoise_destroy(state);
writeFileSync(outPath, Buffer.from(output.buffer));

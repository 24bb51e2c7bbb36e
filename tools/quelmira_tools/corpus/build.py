#!/usr/bin/python3
"""Builds the training corpus from Debian packages: one command, reproducible from a seed.

    PYTHONPATH=tools /usr/bin/python3 -m quelmira_tools.corpus.build [--cache-dir DIR] [--seed N] [--jobs N]

Steps, each skipped when its output already exists in the cache:
1. `apt-get download` every package named in SOURCES and unpack it with `dpkg-deb -x` (nothing is installed).
2. Licence check per file: the package's debian/copyright is parsed (machine-readable format); a file is used
   only when the paragraph that covers it names a licence that lets us distribute weights derived from it under
   GPL-3.0-or-later. GPL-2 counts only with its "or any later version" clause. Anything else, and any copyright
   file that is not machine-readable, is left out. Evaluation-only packages are exempt (nothing derived from them
   is distributed) but are kept in their own split.
3. Decode every selected file with ffmpeg to 48 kHz mono 16-bit, stored as .npy under <cache>/audio.
4. Screen speech: active level, noise floor (10th percentile of 10 ms frame powers), clipping. Files whose floor
   lies at least CLEAN_SNR_DB below their active level are marked "clean" (usable as targets); the rest stay
   usable as voice-activity positives and babble.
5. Synthetic speech with espeak-ng and flite, capped at a fifth of the real speech.
6. Split train/validation by speaker group (package + voice/language folder) and noise by recording, seeded;
   the sources in TRAIN_ONLY_SOURCES are training data outside that split.
7. Write <cache>/manifest.json and tools/quelmira_tools/corpus/CREDITS.md (every source used, with its licence).

The cache lives outside the repository (default ~/.cache/quelmira2-corpus).
"""

import argparse
import fnmatch
import glob
import hashlib
import json
import math
import os
import random
import re
import subprocess
import sys
from concurrent.futures import ProcessPoolExecutor

try:
    import numpy as np
except ImportError:  # the licence functions are tested where numpy is not installed
    np = None

from quelmira_tools import REPO

RATE = 48000
CLEAN_SNR_DB = 35.0
VALIDATION_SHARE = 0.12
SYNTHETIC_SHARE = 0.2  # of the total speech: synthetic <= share / (1 - share) x real

# Licences (short names of debian/copyright) under which derived weights may be distributed with the plug-in.
ALLOWED_LICENCES = {
    "gpl-2+", "gpl-3", "gpl-3+", "gpl-3 or lgpl-3", "lgpl-2", "lgpl-2+", "lgpl-2.1", "lgpl-2.1+", "lgpl-3",
    "lgpl-3+", "bsd-like", "bsd-2-clause", "bsd-3-clause", "mit", "expat", "cc0", "cc0-1.0", "public-domain",
    "cc-by", "cc-by-3", "cc-by-3.0", "cc-by-4.0", "zlib",
}

# (package, role, path regex, group regex or None, decoder hint)
#   role: speech | noise | music | room | eval-speech
#   group: a regex whose first capture names the speaker group inside the package (split unit)
SOURCES = [
    ("festvox-ru", "speech", r"msu_ru_nsh_clunits/wav/.*\.wav$", None, None),
    ("tuxpaint-stamps-default", "speech", r"_desc_([a-zA-Z_]+)\.ogg$", r"_desc_([a-zA-Z_]+)\.ogg$", None),
    ("tuxpaint-stamps-default", "noise", r"/stamps/.*/[^/_]+\.ogg$", None, None),
    ("asterisk-core-sounds-it-g722", "speech", r"\.g722$", r"sounds/([^/]+)/", "g722"),
    ("asterisk-core-sounds-ru-g722", "speech", r"\.g722$", r"sounds/([^/]+)/", "g722"),
    ("klettres-data", "speech", r"/klettres/([^/]+)/(alpha|syllab)/.*\.ogg$", r"/klettres/([^/]+)/", None),
    ("ktuberling-data", "speech", r"/sounds/([^/]+)/.*\.(ogg|wav)$", r"/sounds/([^/]+)/", None),
    ("qabcs-data", "speech", r"/abcs/[^/]+/sounds/(words|alpha)/.*\.ogg$", r"/abcs/([^/]+)/", None),
    ("qabcs-data", "noise", r"/abcs/all/noises/.*\.ogg$", None, None),
    ("gcin-voice", "speech", r"\.ogg$", r"/ogg/[^/]+/(\d)\.ogg$", None),
    ("kajongg", "speech", r"/voices/.*\.ogg$", r"/voices/((?:de/)?[^/]+)/", None),
    ("codec2-examples", "speech", r"/codec2/wav/(f2400|m2400|hts1a|hts2a|morig|vk5qi|ve9qrp|david4|big_dog|cross)\.wav$",
     r"/wav/([^/]+)\.wav$", None),
    ("planetblupi-common", "speech", r"/sound/([a-z_A-Z]+)/sound0[0-9][0-9]\.wav$", r"/sound/([^/]+)/", None),
    ("sonic-pi-samples", "noise", r"/samples/(ambi_(dark_woosh|drone|glass_hum|glass_rub|haunted_hum|soft_buzz|swoosh|lunar_land)"
     r"|vinyl_(hiss|rewind|scratch|backspin)|misc_(crow|burp|cineboom)|perc_.*|elec_(tick|blip|blip2|beep|ping)"
     r"|drum_.*|bd_.*|sn_.*)\.flac$", None, None),
    ("sonic-pi-samples", "music", r"/samples/(loop_.*|ambi_(piano|choir)|guit_.*|bass_.*|tabla_.*)\.flac$", None, None),
    ("jconvolver-config-files", "room", r"demo-reverbs/.*\.wav$", None, None),
    # Never used in training or validation.
    ("asterisk-core-sounds-en-g722", "eval-speech", r"\.g722$", r"sounds/([^/]+)/", "g722"),
    ("asterisk-core-sounds-fr-g722", "eval-speech", r"\.g722$", r"sounds/([^/]+)/", "g722"),
]
# Sources added after the speaker and noise split was fixed: always training data and left out of the seeded
# split, so adding them leaves every earlier validation and evaluation set as it was.
TRAIN_ONLY_SOURCES = [
    ("lmms-common", "noise", r"/samples/(beats|drums|effects|latin)/.*\.ogg$|/samples/misc/(?!breath)[^/]+\.ogg$",
     None, None),
    ("lmms-common", "music", r"/samples/(bassloops|basses|instruments|stringsnpads)/.*\.ogg$", None, None),
    ("extremetuxracer-data", "noise", r"/etr/sounds/.*\.wav$", None, None),
    ("extremetuxracer-data", "music", r"/etr/music/.*\.ogg$", None, None),
    ("xmoto-data", "music", r"/Musics/.*\.ogg$", None, None),
]
# Where debian/copyright names files by their upstream tarball rather than their installed path.
LICENCE_PATHS = {
    "asterisk-core-sounds-it-g722": "it-{name}",  # the Italian prompts: "Files: it-*"
    "asterisk-core-sounds-ru-g722": "ru-{name}",  # the Russian prompts: "Files: ru-*"
    "sonic-pi-samples": "etc/samples/{name}",     # per-sample paragraphs name the source tree's path
}
# Reviewed and left out; listed so the credits say why.
LEFT_OUT = {
    "fillets-ng-data-cs": "game dialogue under GPL-2 only (no later-version clause): unclear for GPL-3 weights",
    "fillets-ng-data-nl": "game dialogue under GPL-2 only (no later-version clause): unclear for GPL-3 weights",
    "hedgewars-data": "voices covered by GFDL-1.3 (and CC-BY-SA-3.0 for some sounds): unclear for GPL-3 weights",
    "megaglest-data": "evaluation-only source, not fetched by default (240 MB); asterisk en/fr serve instead",
    "minetest-data": "water, fire and footstep sounds under CC-BY-SA-3.0: unclear for GPL-3 weights",
    "wesnoth-1.16-data": "ambient sounds, but debian/copyright is not machine-readable",
    "warzone2100-data": "sounds packed in archives, mostly spoken prompts",
    "flightgear-data-base": "evaluation-only source, not fetched by default (1.3 GB)",
}


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)


# ---------------------------------------------------------------- fetching

def fetch(cache, package):
    debs = os.path.join(cache, "debs")
    target = os.path.join(cache, "unpacked", package)
    if os.path.isdir(target):
        return target
    os.makedirs(debs, exist_ok=True)
    if not glob.glob(os.path.join(debs, package + "_*.deb")):
        run(["apt-get", "download", package], cwd=debs)
    deb = sorted(glob.glob(os.path.join(debs, package + "_*.deb")))[-1]
    os.makedirs(os.path.dirname(target), exist_ok=True)  # dpkg-deb -x creates only the last directory
    run(["dpkg-deb", "-x", deb, target + ".part"])
    os.rename(target + ".part", target)
    return target


def package_version(cache, package):
    deb = sorted(glob.glob(os.path.join(cache, "debs", package + "_*.deb")))[-1]
    return os.path.basename(deb).split("_")[1].replace("%3a", ":")


# ---------------------------------------------------------------- licences

def parse_copyright(path):
    """Machine-readable debian/copyright -> [(globs, licence short name)], plus stand-alone licence texts."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    if "Format:" not in text.split("\n\n")[0]:
        return None, {}
    paragraphs, texts = [], {}
    for block in re.split(r"\n\s*\n", text):
        fields, key = {}, None
        for line in block.splitlines():
            if line[:1] in (" ", "\t") and key:
                fields[key] += "\n" + line.strip()
            elif ":" in line:
                key, value = line.split(":", 1)
                key = key.strip().lower()
                fields[key] = value.strip()
        if "license" not in fields:
            continue
        name, _, body = fields["license"].partition("\n")
        if "files" in fields:
            paragraphs.append((fields["files"].split(), name.strip()))
        if body:
            texts[name.strip().lower()] = body
    return paragraphs, texts


def licence_of(paragraphs, relpath):
    """Last matching Files paragraph wins; globs are matched against every suffix of the installed path."""
    parts = relpath.split("/")
    suffixes = ["/".join(parts[i:]) for i in range(len(parts))]
    found = None
    for globs, name in paragraphs:
        for g in globs:
            if g == "*" or any(fnmatch.fnmatchcase(s, g) for s in suffixes):
                found = name
    return found


def licence_allowed(name, texts):
    key = (name or "").lower()
    if key == "gpl-2":
        body = texts.get("gpl-2", "")
        return "any later version" in body or "or (at your option)" in body
    return key in ALLOWED_LICENCES


# ---------------------------------------------------------------- decoding and screening

# Formats libsndfile reads: decoded in process, because starting ffmpeg costs about a second of processor time
# per file, which for the many short clips is most of the corpus build.
IN_PROCESS = (".wav", ".ogg", ".oga", ".flac")


def decode_in_process(source):
    """Mono 16-bit samples at the corpus rate (channels averaged, polyphase resampling), or None."""
    import soundfile
    from scipy.signal import resample_poly
    try:
        x, rate = soundfile.read(source, dtype="float64", always_2d=True)
    except (RuntimeError, soundfile.LibsndfileError):
        return None
    x = x.mean(axis=1)
    if rate != RATE:
        divisor = math.gcd(int(rate), RATE)
        x = resample_poly(x, RATE // divisor, int(rate) // divisor)
    return np.clip(np.round(x * 32768.0), -32768, 32767).astype("<i2")


def decode(job):
    source, out, hint = job
    if os.path.exists(out):
        return out
    audio = None
    if hint is None and source.lower().endswith(IN_PROCESS):
        audio = decode_in_process(source)
    if audio is None:
        cmd = ["ffmpeg", "-nostdin", "-v", "error"]
        if hint == "g722":
            cmd += ["-f", "g722"]
        cmd += ["-i", source, "-ac", "1", "-ar", str(RATE), "-f", "s16le", "-"]
        try:
            pcm = run(cmd).stdout
        except subprocess.CalledProcessError:
            return None
        audio = np.frombuffer(pcm, dtype="<i2").copy()
    if audio.size < RATE // 10:
        return None
    os.makedirs(os.path.dirname(out), exist_ok=True)
    np.save(out + ".tmp.npy", audio)
    os.rename(out + ".tmp.npy", out)
    return out


def screen(path):
    """Active level, noise floor and clipping of one decoded file (levels in dB re full scale)."""
    x = np.load(path).astype(np.float32) / 32768.0
    hop = RATE // 100
    frames = x[: x.size // hop * hop].reshape(-1, hop)
    power = np.mean(frames ** 2, axis=1) + 1e-12
    db = 10 * np.log10(power)
    peak = np.max(db)
    loud = db[db > peak - 40]
    active = 10 * np.log10(np.mean(10 ** (loud / 10)))
    floor = float(np.percentile(db, 10))
    clipped = float(np.mean(np.abs(x) > 0.999))
    return {"seconds": round(x.size / RATE, 3), "active_db": round(float(active), 2),
            "floor_db": round(floor, 2), "clipped": clipped,
            "clean": bool(active - floor >= CLEAN_SNR_DB and clipped < 1e-3)}


# ---------------------------------------------------------------- synthetic speech

SYLLABLES = ["ka", "to", "mi", "ra", "ne", "so", "lu", "pe", "di", "ba", "go", "fa", "shi", "ven", "tar", "mol",
             "ris", "den", "pla", "kro", "sta", "nu", "ye", "wa", "zo", "gri", "tho", "lan", "mer", "ost"]
ESPEAK_VOICES = ["en", "en-us", "de", "fr", "es", "it", "pt", "nl", "pl", "ru", "sv", "cs", "fi", "hu", "tr",
                 "el", "ro", "da", "nb", "hi"]
VARIANTS = ["", "+m1", "+m3", "+f1", "+f2", "+f3", "+f4", "+m5", "+klatt"]


def sentence(rng):
    words = [''.join(rng.choice(SYLLABLES) for _ in range(rng.randint(1, 4))) for _ in range(rng.randint(4, 14))]
    return " ".join(words).capitalize() + rng.choice([".", "?", "!", ", " + words[0] + "."])


def synthesise(job):
    engine, voice, text, speed, pitch, out = job
    if os.path.exists(out):
        return out
    wav = out + ".wav"
    os.makedirs(os.path.dirname(out), exist_ok=True)
    try:
        if engine == "espeak-ng":
            run(["espeak-ng", "-v", voice, "-s", str(speed), "-p", str(pitch), "-w", wav, text])
        else:
            run(["flite", "-voice", voice, "-t", text, "-o", wav])
    except (subprocess.CalledProcessError, FileNotFoundError):
        return None
    result = decode((wav, out, None))
    os.remove(wav)
    return result


# ---------------------------------------------------------------- main

def group_of(package, regex, relpath):
    if regex:
        m = re.search(regex, relpath)
        if m:
            return package + ":" + m.group(1)
    return package


def assign_splits(files, rng):
    """Sets each file's "split": speech by speaker group and noise, music and rooms by recording, a seeded share
    of each role to validation; evaluation-only sources to "eval"; TRAIN_ONLY_SOURCES to "train", outside the
    shuffle and the shares, so that adding them moves nothing else."""
    split_files = [f for f in files if not f.get("train_only")]
    units = sorted({f["group"] if f["role"] == "speech" else f["path"] for f in split_files
                    if not f["role"].startswith("eval")})
    rng.shuffle(units)
    seconds = {}
    for f in files:
        unit = f["group"] if f["role"] == "speech" else f["path"]
        seconds[unit] = seconds.get(unit, 0.0) + f["seconds"]
    validation, taken, role_total = set(), {}, {}
    for f in split_files:
        role_total[f["role"]] = role_total.get(f["role"], 0.0) + f["seconds"]
    for unit in units:
        role = next(f["role"] for f in split_files if (f["group"] if f["role"] == "speech" else f["path"]) == unit)
        # festvox-ru is one speaker and a large share: keep it for training.
        if unit.startswith("festvox-ru"):
            continue
        if taken.get(role, 0.0) + seconds[unit] <= VALIDATION_SHARE * role_total[role] * 1.3:
            validation.add(unit)
            taken[role] = taken.get(role, 0.0) + seconds[unit]
    for f in files:
        unit = f["group"] if f["role"] == "speech" else f["path"]
        f["split"] = "eval" if f["role"].startswith("eval") else ("validation" if unit in validation else "train")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cache-dir", default=os.path.expanduser("~/.cache/quelmira2-corpus"))
    parser.add_argument("--seed", type=int, default=20261213)
    parser.add_argument("--jobs", type=int, default=max(1, min(6, (os.cpu_count() or 4) - 2)))
    parser.add_argument("--credits", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "CREDITS.md"))
    args = parser.parse_args()
    cache = os.path.abspath(args.cache_dir)
    if cache.startswith(REPO + os.sep):
        sys.exit("the corpus cache must live outside the repository")
    rng = random.Random(args.seed)

    files, credits, rejected = [], {}, {}
    train_only = {s[:3] for s in TRAIN_ONLY_SOURCES}
    for package, role, pattern, group_regex, hint in SOURCES + TRAIN_ONLY_SOURCES:
        root = fetch(cache, package)
        paragraphs, texts = parse_copyright(os.path.join(root, "usr/share/doc", package, "copyright"))
        if paragraphs is None and not role.startswith("eval"):
            rejected.setdefault(package, set()).add("unknown (debian/copyright is not machine-readable)")
            continue
        for dirpath, _, names in os.walk(root):
            for name in sorted(names):
                full = os.path.join(dirpath, name)
                rel = os.path.relpath(full, root)
                if not re.search(pattern, rel):
                    continue
                named = LICENCE_PATHS.get(package, "{rel}").format(name=name, rel=rel)
                licence = licence_of(paragraphs or [], named) or "unknown"
                if not role.startswith("eval") and not licence_allowed(licence, texts):
                    rejected.setdefault(package, set()).add(licence)
                    continue
                digest = hashlib.sha1((package + "/" + rel).encode()).hexdigest()[:16]
                out = os.path.join(cache, "audio", package, digest + ".npy")
                files.append({"package": package, "role": role, "source": rel, "licence": licence,
                              "group": group_of(package, group_regex, rel), "path": out, "hint": hint})
                if (package, role, pattern) in train_only:
                    files[-1]["train_only"] = True
                credits.setdefault((package, role), set()).add(licence)
    print("selected %d files; decoding with %d jobs" % (len(files), args.jobs), flush=True)

    with ProcessPoolExecutor(args.jobs) as pool:
        decoded = list(pool.map(decode, [(os.path.join(cache, "unpacked", f["package"], f["source"]), f["path"],
                                          f["hint"]) for f in files], chunksize=16))
        files = [f for f, ok in zip(files, decoded) if ok]
        stats = list(pool.map(screen, [f["path"] for f in files], chunksize=16))
    for f, s in zip(files, stats):
        f.update(s)
        del f["hint"]

    # Synthetic speech, capped at a fifth of all speech.
    real_seconds = sum(f["seconds"] for f in files if f["role"] == "speech")
    budget = real_seconds * SYNTHETIC_SHARE / (1 - SYNTHETIC_SHARE)
    jobs, planned = [], 0.0
    flite_voices = ["kal", "awb", "rms", "slt"]
    while planned < budget:
        text = sentence(rng)
        if rng.random() < 0.25:
            voice = rng.choice(flite_voices)
            job = ("flite", voice, text, 0, 0)
        else:
            voice = rng.choice(ESPEAK_VOICES) + rng.choice(VARIANTS)
            job = ("espeak-ng", voice, text, rng.randint(120, 220), rng.randint(20, 80))
        digest = hashlib.sha1(repr(job).encode()).hexdigest()[:16]
        jobs.append(job + (os.path.join(cache, "audio", "synthetic", digest + ".npy"),))
        planned += 0.45 * len(text.split()) + 0.3  # rough seconds per word
    with ProcessPoolExecutor(args.jobs) as pool:
        made = list(pool.map(synthesise, jobs, chunksize=8))
        made_paths = [m for m in made if m]
        stats = list(pool.map(screen, made_paths, chunksize=8))
    synthetic_seconds = 0.0
    for job, path, s in zip([j for j, m in zip(jobs, made) if m], made_paths, stats):
        if synthetic_seconds + s["seconds"] > budget:
            break  # at most a fifth of all speech
        synthetic_seconds += s["seconds"]
        engine, voice = job[0], job[1]
        entry = {"package": "espeak-ng" if engine == "espeak-ng" else "flite", "role": "speech",
                 "source": "%s %s" % (engine, voice), "licence": "generated", "synthetic": True,
                 "group": "%s:%s" % (engine, voice.split("+")[0]), "path": path}
        entry.update(s)
        files.append(entry)

    assign_splits(files, rng)

    manifest = {"seed": args.seed, "rate": RATE, "clean_snr_db": CLEAN_SNR_DB,
                "packages": {p: package_version(cache, p)
                             for p in sorted({s[0] for s in SOURCES + TRAIN_ONLY_SOURCES})},
                "rejected": {k: sorted(v) for k, v in rejected.items()},
                "files": files}
    with open(os.path.join(cache, "manifest.json"), "w") as f:
        json.dump(manifest, f, indent=1)

    summary = {}
    for f in files:
        key = (f["role"], f["split"])
        s = summary.setdefault(key, [0, 0.0, 0.0])
        s[0] += 1
        s[1] += f["seconds"] / 60
        s[2] += f["seconds"] / 60 if f.get("clean") else 0
    for (role, split), (n, minutes, clean) in sorted(summary.items()):
        print("%-12s %-10s %6d files %8.1f min (clean %.1f)" % (role, split, n, minutes, clean))
    write_credits(args.credits, manifest, credits)


def describe(licence):
    # GPL-2 paragraphs are only accepted with their later-version clause (see licence_allowed).
    return "GPL-2 or any later version" if licence.lower() == "gpl-2" else licence


def write_credits(path, manifest, credits):
    minutes = {}
    for f in manifest["files"]:
        key = (f["package"], f["role"])
        minutes[key] = minutes.get(key, 0.0) + f["seconds"] / 60
    lines = ["# Training and evaluation data sources", "",
             "Written by tools/quelmira_tools/corpus/build.py. Every file was taken from the Debian package named, whose",
             "debian/copyright gives the licence shown for the files used. Sources marked evaluation are only used",
             "to score the plug-in and never shape its weights.", "",
             "| package | version | role | minutes | licence of the files used |", "|---|---|---|---|---|"]
    for (package, role), licences in sorted(credits.items()):
        lines.append("| %s | %s | %s | %.1f | %s |" % (package, manifest["packages"][package],
                                                         "evaluation" if role.startswith("eval") else role,
                                                         minutes.get((package, role), 0.0),
                                                         ", ".join(sorted(describe(l) for l in licences))))
    lines.append("| espeak-ng, flite | installed | synthetic speech | %.1f | generated text, "
                 "voices GPL-3+ (espeak-ng) and BSD-like (flite) |"
                 % sum(m for (p, _), m in minutes.items() if p in ("espeak-ng", "flite")))
    lines += ["", "Synthetic noise, hum, fan, clicks, keyboard, babble, rain, wind, traffic, engines, music and room",
              "responses are generated by tools/quelmira_tools/corpus/noise.py.", "", "## Reviewed and left out", ""]
    for package, why in sorted(LEFT_OUT.items()):
        lines.append("- %s: %s" % (package, why))
    for package, why in sorted(manifest["rejected"].items()):
        lines.append("- %s (files not used): licence %s" % (package, ", ".join(why)))
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()

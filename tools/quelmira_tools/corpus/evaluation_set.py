"""The evaluation mixtures: 10 s of the evaluation-only speakers (never used in training or validation) at input
SNRs 0, 5, 10 and 20 dB with held-out noise, plus noise-only and music-only clips. Scored by the evaluation
harness and, for voice activity, by the voice-activity trainer."""

from quelmira_tools.corpus.mixtures import Corpus, MixtureMaker

SNRS = (0, 5, 10, 20)
NOISE_KINDS = ("real", "coloured", "hum", "fan", "keyboard", "babble", "clicks", "music")


def make_mixtures(corpus_dir, per_snr, seed, seconds=10.0):
    corpus = Corpus(corpus_dir, "eval")
    held = Corpus(corpus_dir, "validation")  # noise recordings never used in training
    corpus.noise, corpus.music = held.noise, held.music
    maker = MixtureMaker(corpus, seconds, seed=seed)
    items = []
    for snr in SNRS:
        for i in range(per_snr):
            kind = NOISE_KINDS[i % len(NOISE_KINDS)]
            x, labels, info = maker.draw("speech+noise", snr_db=snr, noise_kind=kind)
            items.append({"name": "snr%02d_%02d_%s" % (snr, i, kind), "snr": snr, "noise": kind, "noisy": x,
                          "clean": info["speech"], "mask": info["mask"], "labels": labels, "group": "snr%d" % snr})
    extra = []
    for i in range(per_snr):
        x, labels, info = maker.draw("noise", noise_kind=NOISE_KINDS[i % len(NOISE_KINDS)])
        extra.append({"name": "noise_%02d" % i, "noisy": x, "labels": labels, "group": "noise", "clean": info["speech"]})
    for i in range(max(2, per_snr // 2)):
        x, labels, info = maker.draw("music")
        extra.append({"name": "music_%02d" % i, "noisy": x, "labels": labels, "group": "music", "clean": info["speech"]})
    return items, extra

"""Evaluation harness: the plug-in rendered against baselines on held-out mixtures."""

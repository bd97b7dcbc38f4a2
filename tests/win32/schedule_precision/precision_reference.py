#!/usr/bin/env python3
"""Writes the reference rows of schedule_precision_test.cpp: the state of the schedule after two
million frames of each seed, worked out by the independent reference of the native schedule test
(Python's own IEEE doubles). Run once by hand; the test holds its output as constants.

    python3 tests/win32/schedule_precision/precision_reference.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "core", "schedule"))
from schedule_reference import Schedule  # noqa: E402

FRAMES = 2_000_000
SEEDS = [0, 1, 42, 879, 1117]

for seed in SEEDS:
    schedule = Schedule(seed)
    colour = None
    for _ in range(FRAMES):
        colour = schedule.step()
    periods = ", ".join(f"{p:.0f}" for p in schedule.periods)
    angles = ", ".join(v.hex() for v in schedule.angles)
    colours = ", ".join(v.hex() for v in colour)
    print(f"    {{{seed}, {{{periods}}}, {schedule.length:.0f}, {schedule.frame:.0f},\n"
          f"     {{{angles}}},\n     {{{colours}}}}},")

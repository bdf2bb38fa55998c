"""fire_thermal_history from Python: a 120-minute ISO fire on bench/fire_bench.cpp's rectangle and
I girder (same concrete, emissivity 0.7, top edge unexposed, 64 samples), with the peak memory of
the call. Compare the times with fire_bench's lines at the same spacing (engine alone).

    PYTHONPATH=build/python python3 bench/fire_history_wrapper_bench.py [spacing] [repeats]
"""

import resource
import sys
import time

import brasquel

RECTANGLE = [(0, 0), (0.3, 0), (0.3, 0.5), (0, 0.5)]
GIRDER = [(0, 0), (0.6, 0), (0.6, 0.15), (0.4, 0.15), (0.4, 0.75), (0.6, 0.75), (0.6, 0.9), (0, 0.9), (0, 0.75),
          (0.2, 0.75), (0.2, 0.15), (0, 0.15)]


def fire(label, polygon, spacing, unexposed_edge, repeats):
    concrete = brasquel.fire_material("siliceous", 1.5, 2400.0, 30e9, 30e6)
    mesh = brasquel.fire_section_mesh(polygon, spacing)
    curves = [None if k == unexposed_edge else brasquel.exposure_curve_standard() for k in range(len(polygon))]
    best = float("inf")
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    for _ in range(repeats):
        t0 = time.perf_counter()
        h = brasquel.fire_thermal_history(mesh, concrete, curves, [0.0] * len(polygon), 0.7, 20.0, 120.0, 64)
        best = min(best, time.perf_counter() - t0)
    grown = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before
    final = h.final_temps()
    print(f"  {label:<10} {spacing * 1000:4.0f} mm  cells {len(mesh):6d}  steps {h.n_steps:4d}  "
          f"sub-steps {h.total_substeps:7d}  samples {h.num_samples}  best of {repeats}: {best:7.3f} s  "
          f"peak RSS +{grown / 1024:.1f} MB  final {min(final):5.0f}..{max(final):5.0f} °C")


def main():
    spacing = float(sys.argv[1]) if len(sys.argv) > 1 else 0.005
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    print("120-minute ISO fire from Python, emissivity 0.7, top edge unexposed")
    fire("rectangle", RECTANGLE, spacing, 2, repeats)
    fire("I girder", GIRDER, spacing, 6, repeats)


if __name__ == "__main__":
    main()

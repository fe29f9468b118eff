/* Calls both installed entries and checks what comes back. */
#include <ethyl.h>
#include <stdio.h>
#include <vitrasolve.h>

/* Feed case 0 selects the first feed. The first check needs three things: the done word set, the
   first temperature equal to the widened single-precision value, and a conversion that falls from
   the first sweep point to the last. */
int main(void) {
  SweepPoint points[SWEEP_POINT_COUNT];
  int32_t done = 0;
  double conversion = -1.0;
  int failures = 0;

  sulfuricSolver(0, points, &done);
  if (done != 1 || points[0].temperature != 300.000030517578125 ||
      !(points[0].conversion > points[SWEEP_POINT_COUNT - 1].conversion)) {
    fprintf(stderr, "sulfuricSolver: done %d, first point %.17g %.17g\n", (int)done,
            points[0].temperature, points[0].conversion);
    ++failures;
  }

  /* Reset so that the 1 left by the sweep cannot satisfy the ethylene check. */
  done = 0;
  ethyleneSolver(800.0, 1.0, 0.4, &conversion, &done);
  if (done != 1 || !(conversion > 0.7549 && conversion < 0.7550)) {
    fprintf(stderr, "ethyleneSolver: done %d, conversion %.17g\n", (int)done, conversion);
    ++failures;
  }

  printf("sweep %.6f..%.6f %%, ethylene %.6f\n", points[0].conversion,
         points[SWEEP_POINT_COUNT - 1].conversion, conversion);
  /* Any failed check gives a nonzero exit status, so the caller sees pass or fail without reading
     the output. */
  return failures == 0 ? 0 : 1;
}

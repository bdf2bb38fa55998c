// dsyevd's driver written out: scaling, dsytrd's blocked loop (dlatrd on a panel of columns, then
// dsyr2k on the rest), dsterf or dstedc on the tridiagonal matrix, and dormqr's blocked loop that
// applies the reflectors to the tridiagonal eigenvectors. At a few thousand DOF the single dsyevd call ran for
// tens of seconds, deaf to Ctrl-C; each step here is a fraction of a second.
#include "syevd_steps.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <vector>

#include "brq_model/interrupt.hpp"
#include "lapack.hpp"

namespace brq_analysis::dynamics::detail {
namespace {

int lapack_block(int ispec, const char* name, const char* opts, int n1, int n2, int n3) {
  const int none = -1;
  return ilaenv_(&ispec, name, opts, &n1, &n2, &n3, &none, std::strlen(name), std::strlen(opts));
}

// dsytrd("L") with `lwork` doubles of `work` (at least n times its block size): diagonal `d`,
// subdiagonal `e`, reflectors below the subdiagonal of `a` and their factors `tau`.
void tridiagonalize(double* a, int n, double* d, double* e, double* tau, double* work, int lwork) {
  const auto at = [&](int i, int j) { return a + static_cast<std::size_t>(j) * n + static_cast<std::size_t>(i); };
  int nb = lapack_block(1, "DSYTRD", "L", n, -1, -1);
  int nx = n;
  if (nb > 1 && nb < n) {
    nx = std::max(nb, lapack_block(3, "DSYTRD", "L", n, -1, -1));
    if (nx >= n) nx = n;
  } else {
    nb = 1;
  }
  assert(nx == n || lwork >= n * nb);
  (void)lwork;
  const double one = 1.0, minus_one = -1.0;
  int i = 0;
  for (; i < n - nx; i += nb) {
    brq_model::check_interrupt();
    const int rows = n - i, rest = n - i - nb;
    dlatrd_("L", &rows, &nb, at(i, i), &n, e + i, tau + i, work, &n, 1);
    dsyr2k_("L", "N", &rest, &nb, &minus_one, at(i + nb, i), &n, work + nb, &n, &one, at(i + nb, i + nb), &n, 1, 1);
    for (int j = i; j < i + nb; ++j) {
      *at(j + 1, j) = e[j];
      d[j] = *at(j, j);
    }
  }
  brq_model::check_interrupt();
  const int rows = n - i;
  int info = 0;
  dsytd2_("L", &rows, at(i, i), &n, d + i, e + i, tau + i, &info, 1);
}

// dormtr("L", "L", "N") with `lwork` doubles of `work`: Q·Z, Q the product of the reflectors below
// the subdiagonal of `a`. Where dormqr would apply them in blocks, its loop is written out (the
// last block first, each formed by dlarft and applied by dlarfb), with a look for Ctrl-C before
// each; dlarfb's work and the block's triangular factor lie in `work` where dormqr puts them.
void back_transform(const double* a, int n, const double* tau, double* z, double* work, int lwork) {
  constexpr int kMaxBlock = 64, kTriangleRows = kMaxBlock + 1, kTriangleSize = kTriangleRows * kMaxBlock;
  // dormtr hands dormqr the reflectors from row 2 of A and the rows of Z from 2.
  const int rows = n - 1, reflectors = n - 1;
  const double* v = a + 1;
  double* c = z + 1;
  const int nb = std::min(kMaxBlock, lapack_block(1, "DORMQR", "LN", rows, n, reflectors));
  if (lwork < n * nb + kTriangleSize || nb < 2 || nb >= reflectors) {
    int info = 0;
    dormtr_("L", "L", "N", &n, &n, a, &n, tau, z, &n, work, &lwork, &info, 1, 1, 1);
    return;
  }
  double* const t = work + static_cast<std::size_t>(n) * static_cast<std::size_t>(nb);
  const int triangle_rows = kTriangleRows;
  for (int i = (reflectors - 1) / nb * nb; i >= 0; i -= nb) {
    brq_model::check_interrupt();
    const int block = std::min(nb, reflectors - i), length = rows - i;
    const double* vi = v + static_cast<std::size_t>(i) * n + static_cast<std::size_t>(i);
    dlarft_("F", "C", &length, &block, vi, &n, tau + i, t, &triangle_rows, 1, 1);
    dlarfb_("L", "N", "F", "C", &length, &n, &block, vi, &n, t, &triangle_rows, c + i, &n, work, &n, 1, 1, 1, 1);
  }
}

// dsyevd's workspace query: doubles and integers.
std::pair<int, int> dsyevd_query(int n, bool vectors) {
  int info = 0, lwork = -1, liwork = -1, iwork_size = 0;
  double work_size = 0.0, unused = 0.0;
  dsyevd_(vectors ? "V" : "N", "L", &n, &unused, &n, &unused, &work_size, &lwork, &iwork_size, &liwork, &info, 1, 1);
  return {lapack_int(static_cast<std::size_t>(work_size)), iwork_size};
}

}  // namespace

SyevdWorkspaceSize syevd_workspace_size(std::size_t n, bool vectors) {
  if (n <= 1) return {};
  pin_blas_threads();
  const auto [lwork, liwork] = dsyevd_query(lapack_int(n), vectors);
  return {static_cast<std::size_t>(lwork) + kKernelReadSlack, static_cast<std::size_t>(liwork)};
}

int syevd_lower_in_steps(double* a, std::size_t order, double* w, bool vectors, std::span<double> work,
                         std::span<int> iwork) {
  pin_blas_threads();
  const int n = lapack_int(order);
  if (n == 0) return 0;
  if (n == 1) {
    w[0] = a[0];
    if (vectors) a[0] = 1.0;
    return 0;
  }
  const auto [lwork, liwork] = dsyevd_query(n, vectors);
  assert(work.size() >= static_cast<std::size_t>(lwork) + kKernelReadSlack && iwork.size() >= std::size_t(liwork));
  std::fill(work.begin() + lwork, work.end(), 0.0);

  // dsyevd's layout: e and tau first, then the panel workspace of the reduction; with vectors the
  // n² tridiagonal eigenvectors take the panel's place and the work of the later steps follows.
  double* const e = work.data();
  double* const tau = e + n;
  double* const rest = tau + n;
  const int rest_size = lwork - 2 * n;

  // A matrix whose largest entry is near the underflow or overflow threshold is scaled first.
  const double small = dlamch_("Safe minimum", 12) / dlamch_("Precision", 9);
  const double rmin = std::sqrt(small), rmax = std::sqrt(1.0 / small);
  const double anrm = dlansy_("M", "L", &n, a, &n, work.data(), 1, 1);
  double sigma = 1.0;
  if (anrm > 0.0 && anrm < rmin) sigma = rmin / anrm;
  else if (anrm > rmax) sigma = rmax / anrm;
  int info = 0;
  if (sigma != 1.0) {
    const int zero = 0;
    const double one = 1.0;
    dlascl_("L", &zero, &zero, &one, &sigma, &n, &n, a, &n, &info, 1);
  }

  tridiagonalize(a, n, w, e, tau, rest, rest_size);
  brq_model::check_interrupt();
  if (!vectors) {
    dsterf_(&n, w, e, &info);
  } else {
    double* const z = rest;
    double* const tail = z + order * order;
    const int tail_size = rest_size - n * n;
    dstedc_("I", &n, w, e, z, &n, tail, &tail_size, iwork.data(), &liwork, &info, 1);
    if (info != 0) return info;
    back_transform(a, n, tau, z, tail, tail_size);
    std::copy(z, z + order * order, a);
  }
  if (sigma != 1.0) {
    const double inverse = 1.0 / sigma;
    for (std::size_t i = 0; i < order; ++i) w[i] *= inverse;
  }
  return info;
}

int syevd_lower_in_steps(double* a, std::size_t n, double* w, bool vectors) {
  const SyevdWorkspaceSize size = syevd_workspace_size(n, vectors);
  std::vector<double> work(size.doubles);
  std::vector<int> iwork(size.ints);
  return syevd_lower_in_steps(a, n, w, vectors, work, iwork);
}

}  // namespace brq_analysis::dynamics::detail

// The fire solve's working copy of the model: appended sections, materials and imposed strains.
#include <gtest/gtest.h>

#include "fire_solve_fixtures.hpp"
#include "newton/bar_setup.hpp"
#include "newton/working_model.hpp"

namespace brq_fire::newton {
namespace {

using namespace brq_fire::testing;

TEST(FireWorkingModel, AppendsOneSectionMaterialAndStrainPerHeatedBar) {
  brq_model::ModelBuilder b = cantilever();
  // Section ids 10 and 3 are neither ordered nor dense, so the expected 11 below comes after the
  // largest id rather than from the section count.
  b.model.sections[0].id = 10;
  b.model.sections.push_back({3, std::string("spare"), brq_model::SectionConstant{}});
  b.model.bars[0].section = 10;
  b.model.materials[0].id = 4;
  b.model.materials[0].rho = 2500.0;
  b.model.bars[0].material = 4;
  // One temperature per fibre of the mesh, all at 20 °C.
  const std::vector<double> temps(square_mesh().germs.size(), 20.0);
  const FireBar bar{1, square_mesh(), kFireConcrete, temps, {}};
  // The single heated bar goes through validation first; WorkingModel builds from the setups it
  // returns.
  const std::vector<BarSetup> setups = validate_fire_input(b.model, std::span(&bar, 1), {});
  const WorkingModel w(b.model, setups);
  ASSERT_EQ(w.model.sections.size(), 3u);
  EXPECT_EQ(w.model.sections[2].id, 11);
  EXPECT_FALSE(w.model.sections[2].name);
  // The appended material copies the density of the bar's material (2500) but has no alpha_temp.
  EXPECT_EQ(w.model.materials.back().id, 5);
  EXPECT_EQ(w.model.materials.back().rho, 2500.0);
  EXPECT_FALSE(w.model.materials.back().alpha_temp);
  EXPECT_EQ(w.model.bars[0].section, 11);
  EXPECT_EQ(w.model.bars[0].material, 5);
  // std::get throws unless the last load of the first case is the imposed strain; slot 0 records
  // its index.
  const auto& strain = std::get<brq_model::load::ImposedStrain>(w.model.load_cases[0].loads.back());
  EXPECT_EQ(strain.bar, 1);
  EXPECT_EQ(w.slots[0].load, w.model.load_cases[0].loads.size() - 1);
}

}  // namespace
}  // namespace brq_fire::newton

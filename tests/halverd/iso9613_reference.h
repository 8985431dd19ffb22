#pragma once
// The standard's pure-tone air attenuation in dB per metre, written out in double
// precision from its equations, as an independent reference for the reverb's own.
#include <cmath>

namespace halverd_test {

inline double isoAttenuationDbPerM(double f, double tempC, double humidityPercent, double kPa) {
  double T = tempC + 273.15, T0 = 293.15, T01 = 273.16, pr = kPa / 101.325;
  double psatRatio = std::pow(10.0, -6.8346 * std::pow(T01 / T, 1.261) + 4.6151);
  double h = humidityPercent * psatRatio / pr;
  double frO = pr * (24.0 + 4.04e4 * h * (0.02 + h) / (0.391 + h));
  double frN =
      pr * std::pow(T / T0, -0.5) * (9.0 + 280.0 * h * std::exp(-4.170 * (std::pow(T / T0, -1.0 / 3.0) - 1.0)));
  return 8.686 * f * f *
         (1.84e-11 / pr * std::sqrt(T / T0) +
          std::pow(T / T0, -2.5) * (0.01275 * std::exp(-2239.1 / T) / (frO + f * f / frO) +
                                    0.1068 * std::exp(-3352.0 / T) / (frN + f * f / frN)));
}

}  // namespace halverd_test

#include "viewer/steer.h"

#include <algorithm>
#include <cmath>

#include "common/numeric.h"
#include "screen/keys.h"
#include "viewer/frame.h"

namespace {

using platform::InputEvent;

double dot(const double (&p)[3], const double (&q)[3]) {
  return p[0] * q[0] + p[1] * q[1] + p[2] * q[2];
}

void normalise(double (&p)[3]) {
  const double length = std::sqrt(dot(p, p));
  if (length > 0.0) {
    for (double& c : p) c /= length;
  }
}

// p = cos t * p - sin t * q and q = cos t * q + sin t * p, at once.
void rotate_pair(double (&p)[3], double (&q)[3], double t) {
  const double c = std::cos(t), s = std::sin(t);
  for (int k = 0; k < 3; ++k) {
    const double pk = p[k], qk = q[k];
    p[k] = c * pk - s * qk;
    q[k] = c * qk + s * pk;
  }
}

}  // namespace

Steering::Steering(Viewer& viewer)
    : viewer_(viewer),
      start_view_(viewer.view),
      start_size_(viewer.settings.size),
      start_method_(viewer.settings.method),
      method_(viewer.settings.method) {
  setup_perspective(viewer_.perspective);  // p may switch to it at any time
  const platform::Framebuffer& screen = viewer_.screen;
  fit_ = std::min(static_cast<double>(screen.width()) / platform::kScreenWidth,
                  static_cast<double>(screen.height()) / platform::kScreenHeight);
  matrix_from_view();
}

// The turn of the projection as three rows: the depth h, the horizontal a
// and the vertical b of a turned point, each over x, y and z.
void Steering::matrix_from_view() {
  const ViewState& v = viewer_.view;
  const double ct = v.cos_theta, st = v.sin_theta;
  const double cp = v.cos_phi, sp = v.sin_phi;
  const double cs = v.cos_sigma, ss = v.sin_sigma;
  const double f[3] = {st, ct, 0.0};
  const double g[3] = {sp * ct, -sp * st, cp};
  m_[0][0] = cp * ct;
  m_[0][1] = -cp * st;
  m_[0][2] = -sp;
  for (int k = 0; k < 3; ++k) {
    m_[1][k] = cs * f[k] - ss * g[k];
    m_[2][k] = ss * f[k] + cs * g[k];
  }
}

// The three angles of the matrix, after making its rows orthonormal again
// (the turns add up rounding).
void Steering::view_from_matrix() {
  double(&h)[3] = m_[0];
  double(&a)[3] = m_[1];
  double(&b)[3] = m_[2];
  normalise(h);
  const double along = dot(a, h);
  for (int k = 0; k < 3; ++k) a[k] -= along * h[k];
  normalise(a);
  b[0] = h[1] * a[2] - h[2] * a[1];  // b = h x a
  b[1] = h[2] * a[0] - h[0] * a[2];
  b[2] = h[0] * a[1] - h[1] * a[0];

  const double phi = std::atan2(-h[2], std::hypot(h[0], h[1]));
  const double theta = std::atan2(-h[1], h[0]);  // any angle will do when h is along z
  const double ct = std::cos(theta), st = std::sin(theta);
  const double f[3] = {st, ct, 0.0};  // the horizontal direction sigma turns from
  const double sigma = std::atan2(dot(b, f), dot(a, f));

  ViewState& v = viewer_.view;
  v.theta_angle = to_float32(theta);
  v.phi_angle = to_float32(phi);
  v.sigma_angle = to_float32(sigma);
  update_sines(v);
}

void Steering::turn(double right, double up) {
  if (right != 0.0) rotate_pair(m_[0], m_[1], right);  // the near side moves right
  if (up != 0.0) rotate_pair(m_[0], m_[2], up);        // the near side moves up
  view_from_matrix();
}

void Steering::spin() {
  if (!frozen_) turn(spin_right_, spin_up_);
}

void Steering::zoom(int steps) {
  const long level = static_cast<long>(zoom_level_) + steps;
  zoom_level_ = static_cast<int>(std::clamp<long>(level, kSteerZoomMin, kSteerZoomMax));
}

void Steering::toggle_projection() { method_ = method_ != 0 ? 0 : 1; }

void Steering::cycle_hidden() {
  viewer_.hidden.mode = next_hidden_mode(viewer_.hidden.mode);
  // The faces are found the first time they are asked for.
  if (viewer_.hidden.mode != HiddenMode::kOff) viewer_.hidden.prepare(viewer_.scene);
}

void Steering::hold() { frozen_ = true; }

void Steering::reset() {
  const float cx = viewer_.view.screen_cx, cy = viewer_.view.screen_cy;
  viewer_.view = start_view_;
  viewer_.view.screen_cx = cx;  // the centre of the drawing area as it is now
  viewer_.view.screen_cy = cy;
  matrix_from_view();
  method_ = start_method_;
  zoom_level_ = 0;
  spin_right_ = kSteerSpin;
  spin_up_ = 0.0;
  dragging_ = false;
}

void Steering::resize(int width, int height) {
  width = std::clamp(width, 1, kSteerLargestSide);
  height = std::clamp(height, 1, kSteerLargestSide);
  viewer_.screen = platform::Framebuffer(width, height);
  centre_on_screen(viewer_.view, viewer_.screen);
  fit_ = std::min(static_cast<double>(width) / platform::kScreenWidth,
                  static_cast<double>(height) / platform::kScreenHeight);
}

float Steering::size() const {
  const float start = start_size_;
  if (zoom_level_ == 0 && fit_ == 1.0) return start;
  return to_float32(static_cast<double>(start) * std::pow(kSteerZoomFactor, zoom_level_) * fit_);
}

void Steering::draw() {
  viewer_.settings.size = size();
  viewer_.settings.method = method_;
  viewer_.screen.clear();
  draw_frame(viewer_, 1, viewer_.screen);
}

bool Steering::apply(const InputEvent& e) {
  switch (e.kind) {
    case InputEvent::Kind::kKey:
      if (e.key == platform::kCodeExtended) {
        double right = 0.0, up = 0.0;
        switch (e.scan) {
          case platform::kScanUp: up = kSteerKeyTurn; break;
          case platform::kScanDown: up = -kSteerKeyTurn; break;
          case platform::kScanLeft: right = -kSteerKeyTurn; break;
          case platform::kScanRight: right = kSteerKeyTurn; break;
          case platform::kScanAltQ: return false;
          default: return true;  // other extended keys do nothing here
        }
        hold();
        turn(right, up);
        spin_right_ = right / kSteerKeyTurn * kSteerSpin;
        spin_up_ = up / kSteerKeyTurn * kSteerSpin;
        return true;
      }
      switch (e.key) {
        case platform::kCodeEscape:
        case platform::kCodeCtrlQ:
        case 'q':
        case 'Q': return false;
        case '+':
        case '=':
          hold();
          zoom(1);
          break;
        case '-':
        case '_':
          hold();
          zoom(-1);
          break;
        case 'p':
        case 'P':
          hold();
          toggle_projection();
          break;
        case ' ': toggle_frozen(); break;
        case 'r':
        case 'R': reset(); break;
        case 'h':
        case 'H': cycle_hidden(); break;
        default: break;
      }
      return true;
    case InputEvent::Kind::kPress:
      hold();  // taking hold of the figure stops it before it is dragged
      dragging_ = true;
      drag_x_ = e.x;
      drag_y_ = e.y;
      return true;
    case InputEvent::Kind::kMove:
    case InputEvent::Kind::kRelease: {
      if (!dragging_) return true;
      // A drag across the figure turns it as far whatever the area's size.
      const double per_pixel = kSteerDragTurn / fit_;
      const double dx = static_cast<double>(e.x) - drag_x_;
      const double dy = static_cast<double>(e.y) - drag_y_;
      drag_x_ = e.x;
      drag_y_ = e.y;
      if (e.kind == InputEvent::Kind::kRelease) dragging_ = false;
      if (dx == 0.0 && dy == 0.0) return true;
      turn(dx * per_pixel, -dy * per_pixel);  // screen y grows downward
      const double length = std::hypot(dx, dy);
      spin_right_ = dx / length * kSteerSpin;
      spin_up_ = -dy / length * kSteerSpin;
      return true;
    }
    case InputEvent::Kind::kWheel:
      hold();
      zoom(e.wheel);
      return true;
    case InputEvent::Kind::kResize: resize(e.width, e.height); return true;
  }
  return true;
}

void run_steering(Viewer& viewer, platform::Driver& driver) {
  Steering steering(viewer);
  driver.enable_steering();
  steering.draw();
  for (;;) {
    // A negative delay d waits 65536 + d ms, as in the frame loop.
    const int wait = steering.frozen() ? -1 : static_cast<uint16_t>(viewer.settings.delay);
    platform::InputEvent event;
    if (driver.wait_event(event, wait, viewer.screen)) {
      if (!steering.apply(event)) break;
    } else {
      steering.spin();
    }
    steering.draw();
  }
}

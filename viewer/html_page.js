// spinvue's page (spinvue --html): the scene embedded in the page, drawn and
// turned as spinvue draws and turns it.
//
// The numbers follow the viewer's rules: angles, sines, cosines and the
// turned point's coordinates are 32-bit floats (Math.fround wherever the
// viewer rounds to float), every product and sum in between is a double, a
// screen coordinate is truncated toward zero and clamped to 16 bits. Lines
// are drawn pixel by pixel into the canvas's image, with the viewer's own
// line rule, so that the page shows the 16 colours unblended and frame N
// is, pixel for pixel, spinvue's frame N at the same size.
//
// The address ending in #still shows frame 0 and does not tumble, and one
// ending in #frame=N shows frame N (the picture after N turns) so; steering
// still works there.
(function () {
  'use strict';

  var kScreenWidth = 640, kScreenHeight = 480;  // the scale the settings' size is meant for
  var kFullTurn = 6.283185307179586;
  var kFloatMax = 3.4028234663852886e38;
  var kKeyTurn = 5 * Math.PI / 180;   // an arrow key: 5 degrees
  var kDragTurn = 0.01;               // one pixel of a drag, radians
  var kZoomFactor = 1.25, kZoomMin = -10, kZoomMax = 12;
  var kLargestSide = 8192;
  // The 16 PC colours as 0xRRGGBB.
  var kPalette = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                  0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF];
  var kFaintShift = 2;  // faint lines: each channel divided by 4

  var fr = Math.fround;

  // ---- The scene ------------------------------------------------------------

  var scene = JSON.parse(document.getElementById('scene').textContent);
  var bitsView = new DataView(new ArrayBuffer(4));
  function floatOfBits(bits) {
    bitsView.setUint32(0, bits >>> 0);
    return bitsView.getFloat32(0);
  }
  function bytesOf(base64) {
    var text = atob(base64);
    var bytes = new Uint8Array(text.length);
    for (var i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    return bytes;
  }

  var pointCount = scene.pointCount, stepCount = scene.stepCount;
  var px = new Float32Array(pointCount + 1), py = new Float32Array(pointCount + 1),
      pz = new Float32Array(pointCount + 1);
  var stepPoint = new Uint16Array(stepCount), stepCode = new Uint8Array(stepCount);
  // The faces (for the hidden lines): a corner count (3 or 4), then that many
  // point numbers, face after face.
  var faces = new Uint16Array(0);

  // The scene's bytes, unpacked by the browser (zlib's format).
  function unpack(base64) {
    var stream = new Blob([bytesOf(base64)]).stream()
        .pipeThrough(new DecompressionStream('deflate'));
    return new Response(stream).arrayBuffer().then(function (buffer) {
      return new Uint8Array(buffer);
    });
  }
  // The bytes as spinvue lays them out: the coordinates as 32-bit floats in
  // 4 planes (all lowest bytes first), the path's point numbers as
  // differences from the one before in 2 planes, one byte a step (0 moves,
  // 16 + c draws in colour c), the faces' words as differences in 2 planes.
  function readScene(bytes) {
    if (bytes.length !== scene.dataBytes) throw new Error('the scene in the page is damaged');
    var values = 3 * pointCount, word = new DataView(new ArrayBuffer(4)), at = 0, i, k;
    for (i = 0; i < values; ++i) {
      for (k = 0; k < 4; ++k) word.setUint8(k, bytes[k * values + i]);
      var value = word.getFloat32(0, true), n = 1 + Math.floor(i / 3);
      if (i % 3 === 0) px[n] = value; else if (i % 3 === 1) py[n] = value; else pz[n] = value;
    }
    at = 4 * values;
    var point = 0;
    for (i = 0; i < stepCount; ++i) {
      point = (point + bytes[at + i] + 256 * bytes[at + stepCount + i]) & 0xffff;
      stepPoint[i] = point;
    }
    at += 2 * stepCount;
    stepCode.set(bytes.subarray(at, at + stepCount));
    at += stepCount;
    var words = scene.faceWords || 0, previous = 0;
    faces = new Uint16Array(words);
    for (i = 0; i < words; ++i) {
      previous = (previous + bytes[at + i] + 256 * bytes[at + words + i]) & 0xffff;
      faces[i] = previous;
    }
  }

  var settings = scene.settings;
  var startSize = floatOfBits(settings.size);
  var steps = {theta: floatOfBits(settings.theta), phi: floatOfBits(settings.phi),
               sigma: floatOfBits(settings.sigma)};
  var pv = scene.perspective.map(floatOfBits);  // eye, plane point, normal, offset, right, up
  var eye = pv.slice(0, 3), planePoint = pv.slice(3, 6), planeNormal = pv.slice(6, 9);
  var planeOffset = pv[9], screenRight = pv.slice(10, 13), screenUp = pv.slice(13, 16);
  function dot3(p, q) { return p[0] * q[0] + p[1] * q[1] + p[2] * q[2]; }
  var eyeSide = dot3(planeNormal, eye) + planeOffset;

  // ---- The random turns -----------------------------------------------------

  // The viewer's generator: a 32-bit linear congruential sequence giving bits
  // 16..30 of its state.
  var randomState = scene.seed >>> 0;
  function nextRandom() {
    randomState = (Math.imul(randomState, 1103515245) + 12345) >>> 0;
    return (randomState >>> 16) & 0x7fff;
  }
  function low16(v) { return (v << 16) >> 16; }
  function randomAngleStep(lim, r) { return Math.trunc(low16(lim + 1) * r / 32768); }
  function advanceAngle(angle, k, step) {
    var sum = k * step + angle;
    var stored = fr(sum);
    if (isFinite(stored)) return stored;
    if (isFinite(sum)) return fr(sum % kFullTurn);
    return angle;
  }

  function updateSines(v) {
    v.cosTheta = fr(Math.cos(v.theta));
    v.sinTheta = fr(Math.sin(v.theta));
    v.cosPhi = fr(Math.cos(v.phi));
    v.sinPhi = fr(Math.sin(v.phi));
    v.cosSigma = fr(Math.cos(v.sigma));
    v.sinSigma = fr(Math.sin(v.sigma));
  }
  // The start angles (--view; all 0 without it).
  var startAngles = (scene.view || [0, 0, 0]).map(floatOfBits);
  function startView() {
    var v = {theta: 0, phi: 0, sigma: 0, sinTheta: 0, cosTheta: 1, sinPhi: 0, cosPhi: 1,
             sinSigma: 0, cosSigma: 1};
    if (startAngles[0] !== 0 || startAngles[1] !== 0 || startAngles[2] !== 0) {
      v.theta = startAngles[0];
      v.phi = startAngles[1];
      v.sigma = startAngles[2];
      updateSines(v);
    }
    return v;
  }
  var view = startView();
  // The turn between two frames: lim1 with phi, lim2 with theta, lim3 with sigma.
  function turnView() {
    var k = randomAngleStep(settings.lim1, nextRandom());
    view.phi = advanceAngle(view.phi, k, steps.phi);
    k = randomAngleStep(settings.lim2, nextRandom());
    view.theta = advanceAngle(view.theta, k, steps.theta);
    k = randomAngleStep(settings.lim3, nextRandom());
    view.sigma = advanceAngle(view.sigma, k, steps.sigma);
    updateSines(view);
  }

  // ---- Projection -----------------------------------------------------------

  var method = settings.method;
  var zoom = 0;
  var depthCue = !!settings.depthCue;

  function usableSize(size) {
    if (isNaN(size)) return 0;
    return Math.max(-kFloatMax, Math.min(kFloatMax, size));
  }
  function screenCoordinate(d) {
    if (isNaN(d)) return 0;
    if (d >= 32767) return 32767;
    if (d <= -32768) return -32768;
    return Math.trunc(d);
  }

  // Screen places and depths of every point for the present view, by point
  // number; visible 0 where the perspective leaves a point out.
  var sx = new Int16Array(pointCount + 1), sy = new Int16Array(pointCount + 1);
  var visible = new Uint8Array(pointCount + 1), depth = new Float32Array(pointCount + 1);

  function projectAll(size, cx, cy) {
    var v = view;
    var ct = v.cosTheta, st = v.sinTheta, cp = v.cosPhi, sp = v.sinPhi;
    var cs = v.cosSigma, ss = v.sinSigma;
    var perspective = method !== 0;
    for (var i = 1; i <= pointCount; ++i) {
      var x = px[i], y = py[i], z = pz[i];
      var w = x * ct - y * st;
      var f = fr(x * st + y * ct);
      var h = fr(w * cp - z * sp);
      var g = fr(w * sp + z * cp);
      var a = fr(f * cs - g * ss);
      var b = fr(f * ss + g * cs);
      depth[i] = h;
      if (perspective) {
        var denominator = 1 - (planeNormal[0] * h + planeNormal[1] * a + planeNormal[2] * b +
                               planeOffset) / eyeSide;
        if (!(denominator > 0)) { visible[i] = 0; sx[i] = 0; sy[i] = 0; continue; }
        var u = fr(1 / denominator);
        if (!isFinite(u)) { visible[i] = 0; sx[i] = 0; sy[i] = 0; continue; }
        var m0 = fr(fr((h - eye[0]) * u + eye[0]) - planePoint[0]);
        var m1 = fr(fr((a - eye[1]) * u + eye[1]) - planePoint[1]);
        var m2 = fr(fr((b - eye[2]) * u + eye[2]) - planePoint[2]);
        var s = fr(m0 * screenRight[0] + m1 * screenRight[1] + m2 * screenRight[2]);
        var t = fr(m0 * screenUp[0] + m1 * screenUp[1] + m2 * screenUp[2]);
        if (!isFinite(s) || !isFinite(t)) { visible[i] = 0; sx[i] = 0; sy[i] = 0; continue; }
        a = s;
        b = t;
      }
      sx[i] = screenCoordinate(size * a + cx);
      sy[i] = screenCoordinate(cy - size * b);
      visible[i] = 1;
    }
  }

  // ---- Drawing --------------------------------------------------------------

  var canvas = document.getElementById('view');
  var context = canvas.getContext('2d', {alpha: false});
  var width = 1, height = 1, image = null, pixels = null, fit = 1;
  // The colours as pixels of an ImageData seen as 32-bit words: 0xAABBGGRR
  // (little-endian, as every current browser's machine is).
  var rgba = kPalette.map(function (c) {
    return (0xff000000 | ((c & 0xff) << 16) | (c & 0xff00) | ((c >> 16) & 0xff)) >>> 0;
  });
  var faint = kPalette.map(function (c) {
    var r = (c >> 16) >> kFaintShift, g = ((c >> 8) & 0xff) >> kFaintShift,
        b = (c & 0xff) >> kFaintShift;
    return (0xff000000 | (b << 16) | (g << 8) | r) >>> 0;
  });
  var black = rgba[0];

  function resize() {
    var ratio = window.devicePixelRatio || 1;
    var w = Math.floor(canvas.clientWidth * ratio), h = Math.floor(canvas.clientHeight * ratio);
    w = Math.max(1, Math.min(kLargestSide, w));
    h = Math.max(1, Math.min(kLargestSide, h));
    if (w === width && h === height && image) return;
    width = w;
    height = h;
    canvas.width = w;
    canvas.height = h;
    image = context.createImageData(w, h);
    pixels = new Uint32Array(image.data.buffer);
    fit = Math.min(w / kScreenWidth, h / kScreenHeight);
    dirty = true;
  }

  // The minor-axis offset at major step i, floor((2 i am + d) / (2 d)), and
  // the remainder the walk carries on from.
  function offsetAt(i, am, d) {
    var p = i * am;  // below 2^33: exact
    var q = Math.floor(p / d), r = p - q * d;
    if (r < 0) { --q; r += d; } else if (r >= d) { ++q; r -= d; }
    var rest = 2 * r + d;
    return rest >= 2 * d ? [q + 1, rest - 2 * d] : [q, rest];
  }

  // The viewer's line: the nearest pixel to the true line at each step along
  // the major axis, a half rounded away from the end with the smaller major
  // coordinate; clipped to the picture, the on-screen pixels of the whole line.
  function line(x1, y1, x2, y2, color) {
    var dx = x2 - x1, dy = y2 - y1;
    var xMajor = Math.abs(dx) >= Math.abs(dy);
    var a1 = xMajor ? x1 : y1, b1 = xMajor ? y1 : x1, a2 = xMajor ? x2 : y2, b2 = xMajor ? y2 : x2;
    if (a2 < a1) {
      var t = a1; a1 = a2; a2 = t;
      t = b1; b1 = b2; b2 = t;
    }
    var aMax = xMajor ? width - 1 : height - 1, bMax = xMajor ? height - 1 : width - 1;
    var d = a2 - a1, m = b2 - b1, am = Math.abs(m), dir = m < 0 ? -1 : 1;
    if (d === 0) {
      if (a1 >= 0 && a1 <= aMax && b1 >= 0 && b1 <= bMax) {
        pixels[xMajor ? b1 * width + a1 : a1 * width + b1] = color;
      }
      return;
    }
    if (a2 < 0 || a1 > aMax) return;
    if ((b1 < 0 && b2 < 0) || (b1 > bMax && b2 > bMax)) return;
    var lo = a1 < 0 ? -a1 : 0, hi = a2 > aMax ? aMax - a1 : d;
    var inside = a1 >= 0 && a2 <= aMax && b1 >= 0 && b1 <= bMax && b2 >= 0 && b2 <= bMax;
    var off = 0, e = d;
    if (!inside) {
      var offLo = dir > 0 ? -b1 : b1 - bMax, offHi = dir > 0 ? bMax - b1 : b1;
      if (offLo < 0) offLo = 0;
      var l, h, mid;
      if (offsetAt(lo, am, d)[0] < offLo) {
        if (offsetAt(hi, am, d)[0] < offLo) return;
        l = lo; h = hi;
        while (h - l > 1) {
          mid = l + Math.floor((h - l) / 2);
          if (offsetAt(mid, am, d)[0] < offLo) l = mid; else h = mid;
        }
        lo = h;
      }
      if (offsetAt(hi, am, d)[0] > offHi) {
        if (offsetAt(lo, am, d)[0] > offHi) return;
        l = lo; h = hi;
        while (h - l > 1) {
          mid = l + Math.floor((h - l) / 2);
          if (offsetAt(mid, am, d)[0] > offHi) h = mid; else l = mid;
        }
        hi = l;
      }
      var o = offsetAt(lo, am, d);
      off = o[0];
      e = o[1];
    }
    var a = a1 + lo, b = b1 + dir * off;
    var step = 2 * am, wrap = 2 * d;
    var aStride = xMajor ? 1 : width, bStride = (xMajor ? width : 1) * dir;
    var p = xMajor ? b * width + a : a * width + b;
    for (var i = lo;; ++i) {
      pixels[p] = color;
      if (i === hi) break;
      p += aStride;
      e += step;
      if (e >= wrap) { e -= wrap; p += bStride; }
    }
  }

  // The colour a line of colour c (0..15) gets under the depth cue.
  function depthCued(c, inFront) {
    if (c === 0) return 0;
    if (c === 8) return inFront ? 7 : 8;
    var dark = c > 8 ? c - 8 : c;
    return inFront ? dark + 8 : dark;
  }

  // The path, as the viewer walks it: a move starts a new run of lines; a
  // coloured first step draws from its own point; a line with an end the
  // perspective leaves out is not drawn. `colors` maps a colour index to a
  // pixel value.
  function drawPath(colors) {
    var havePrevious = false, previous = 0;
    for (var i = 0; i < stepCount; ++i) {
      var n = stepPoint[i];
      if (n < 1 || n > pointCount) continue;
      var code = stepCode[i];
      if (code !== 0) {
        if (!havePrevious) previous = n;
        if (visible[n] && visible[previous]) {
          var c = code & 15;
          if (depthCue) c = depthCued(c, depth[previous] + depth[n] > 0);
          line(sx[previous], sy[previous], sx[n], sy[n], colors[c]);
        }
      }
      previous = n;
      havePrevious = true;
    }
  }

  // ---- Hidden lines: a painter's drawing ------------------------------------
  //
  // Each face is filled black and then its edges that the path draws are
  // drawn over it, faces from the farthest to the nearest (by the mean depth
  // of their corners), so that a nearer face covers what lies behind it. A
  // path line on no face is drawn with the faces, at the mean depth of its
  // ends. Where faces cross each other, or a long face lies partly in front of
  // and partly behind another, the order can be wrong: a painter's drawing is
  // an approximation of true hidden lines.
  var hiddenModes = ['off'];
  var hiddenMode = 0;
  var faceCount = 0, faceAt = null, faceEdge = null;  // faceEdge: 4 colours a face, -1 for none
  // The face across each edge (4 a face, -1 for none), and each face's place
  // in the present drawing order (-1 when it is left out).
  var faceAcross = null, faceRank = null;
  var freeCount = 0, freeFrom = null, freeTo = null, freeColor = null;
  var sortKeys = null;
  function edgeKey(p, q) { return p < q ? p * 65536 + q : q * 65536 + p; }
  function prepareFaces() {
    var starts = [];
    for (var at = 0; at < faces.length;) {
      var corners = faces[at];
      if (corners < 3 || corners > 4 || at + 1 + corners > faces.length) break;
      starts.push(at);
      at += 1 + corners;
    }
    if (starts.length === 0) return;
    // Each drawn segment with the colour the path last drew it in.
    var edgeColor = new Map();
    var havePrevious = false, previous = 0, i, k;
    for (i = 0; i < stepCount; ++i) {
      var n = stepPoint[i];
      if (n < 1 || n > pointCount) continue;
      if (stepCode[i] !== 0) {
        var p = havePrevious ? previous : n;
        if (p !== n) edgeColor.set(edgeKey(p, n), stepCode[i] & 15);
      }
      previous = n;
      havePrevious = true;
    }
    faceCount = starts.length;
    faceAt = new Uint32Array(starts);
    faceEdge = new Int8Array(4 * faceCount).fill(-1);
    faceAcross = new Int32Array(4 * faceCount).fill(-1);
    faceRank = new Int32Array(faceCount);
    var onFace = new Map();  // edge -> 4 f + k of the first face that has it
    for (var f = 0; f < faceCount; ++f) {
      var first = faceAt[f], corners = faces[first];
      for (k = 0; k < corners; ++k) {
        var key = edgeKey(faces[first + 1 + k], faces[first + 1 + (k + 1) % corners]);
        var c = edgeColor.get(key);
        if (c !== undefined) faceEdge[4 * f + k] = c;
        var other = onFace.get(key);
        if (other === undefined) {
          onFace.set(key, 4 * f + k);
        } else {
          faceAcross[4 * f + k] = other >> 2;
          faceAcross[other] = f;
        }
      }
    }
    var free = [];
    edgeColor.forEach(function (c, key) { if (!onFace.has(key)) free.push(key, c); });
    freeCount = free.length / 2;
    freeFrom = new Uint16Array(freeCount);
    freeTo = new Uint16Array(freeCount);
    freeColor = new Uint8Array(freeCount);
    for (i = 0; i < freeCount; ++i) {
      freeFrom[i] = Math.floor(free[2 * i] / 65536);
      freeTo[i] = free[2 * i] % 65536;
      freeColor[i] = free[2 * i + 1];
    }
    sortKeys = new Float64Array(faceCount + freeCount);
    hiddenModes = ['off', 'hidden', 'faint'];
  }

  // Fills the face's polygon of screen points (xs[k], ys[k]), taken as
  // convex, with `color`: on each row, the pixels whose centres lie between
  // the leftmost and the rightmost crossing of its edges with the row's
  // centre line.
  var xs = [0, 0, 0, 0], ys = [0, 0, 0, 0];
  function fillFace(count, color) {
    var top = ys[0], bottom = ys[0];
    for (var k = 1; k < count; ++k) {
      if (ys[k] < top) top = ys[k];
      if (ys[k] > bottom) bottom = ys[k];
    }
    if (top < 0) top = 0;
    if (bottom > height - 1) bottom = height - 1;
    for (var y = top; y <= bottom; ++y) {
      var left = Infinity, right = -Infinity;
      for (var j = 0, i = count - 1; j < count; i = j++) {
        var y0 = ys[i], y1 = ys[j];
        if ((y0 <= y) !== (y1 <= y)) {
          var x = xs[i] + (y - y0) * (xs[j] - xs[i]) / (y1 - y0);
          if (x < left) left = x;
          if (x > right) right = x;
        }
      }
      if (left > right) continue;
      var from = Math.max(0, Math.ceil(left)), to = Math.min(width - 1, Math.floor(right));
      if (to >= from) pixels.fill(color, y * width + from, y * width + to + 1);
    }
  }

  function drawSegment(p, q, c, colors) {
    if (!visible[p] || !visible[q]) return;
    if (depthCue) c = depthCued(c, depth[p] + depth[q] > 0);
    line(sx[p], sy[p], sx[q], sy[q], colors[c]);
  }

  // The faces and free lines sorted far to near: each item's key is its
  // depth (normalised points lie within +-1.3 of the centre) in steps of
  // 2^-20, times 2^18, plus the item's number, so that a plain numeric sort
  // orders them.
  function drawHidden(colors) {
    var n = 0, f, k, at, corners, sum, item, shown;
    var steps = 1048576, slots = 262144;
    for (f = 0; f < faceCount; ++f) {
      at = faceAt[f];
      corners = faces[at];
      sum = 0;
      shown = true;
      for (k = 1; k <= corners; ++k) {
        var point = faces[at + k];
        if (point < 1 || point > pointCount || !visible[point]) { shown = false; break; }
        sum += depth[point];
      }
      if (!shown) continue;
      var d = Math.max(-4, Math.min(4, sum / corners)) + 4;
      sortKeys[n++] = Math.round(d * steps) * slots + f;
    }
    for (k = 0; k < freeCount; ++k) {
      var e = Math.max(-4, Math.min(4, (depth[freeFrom[k]] + depth[freeTo[k]]) / 2)) + 4;
      sortKeys[n++] = Math.round(e * steps) * slots + faceCount + k;
    }
    var keys = sortKeys.subarray(0, n);
    keys.sort();
    faceRank.fill(-1);
    for (var r = 0; r < n; ++r) {
      item = keys[r] % slots;
      if (item < faceCount) faceRank[item] = r;
    }
    for (var i = 0; i < n; ++i) {
      item = keys[i] % slots;
      if (item >= faceCount) {
        k = item - faceCount;
        drawSegment(freeFrom[k], freeTo[k], freeColor[k], colors);
        continue;
      }
      at = faceAt[item];
      corners = faces[at];
      for (k = 0; k < corners; ++k) {
        xs[k] = sx[faces[at + 1 + k]];
        ys[k] = sy[faces[at + 1 + k]];
      }
      fillFace(corners, black);
      for (k = 0; k < corners; ++k) {
        var c = faceEdge[4 * item + k];
        // An edge whose face across is drawn later is drawn with that face.
        var across = faceAcross[4 * item + k];
        if (c < 0 || (across >= 0 && faceRank[across] > i)) continue;
        drawSegment(faces[at + 1 + k], faces[at + 1 + (k + 1) % corners], c, colors);
      }
    }
  }

  var framesDrawn = 0, drawMilliseconds = 0;
  function currentSize() {
    if (zoom === 0 && fit === 1) return startSize;
    return fr(startSize * Math.pow(kZoomFactor, zoom) * fit);
  }
  function draw() {
    var started = performance.now();
    pixels.fill(black);
    var cx = fr(Math.floor((width - 1) / 2)), cy = fr(Math.floor((height - 1) / 2));
    projectAll(usableSize(currentSize()), cx, cy);
    var mode = hiddenModes[hiddenMode];
    if (mode === 'off') {
      drawPath(rgba);
    } else {
      if (mode === 'faint') {
        // The whole figure faint, then the painter's drawing over it with
        // see-through faces: only the faces' black fill is left out, so that
        // the faint lines show where a face hides them and the visible
        // lines are drawn bright over them.
        drawPath(faint);
        var under = pixels.slice();
        drawHidden(rgba);
        for (var i = 0; i < pixels.length; ++i) {
          if (pixels[i] === black) pixels[i] = under[i];
        }
      } else {
        drawHidden(rgba);
      }
    }
    context.putImageData(image, 0, 0);
    drawMilliseconds += performance.now() - started;
    ++framesDrawn;
  }

  // ---- Steering -------------------------------------------------------------
  //
  // The turn as a matrix (rows: depth, horizontal, vertical over x, y, z),
  // turned about the screen's axes and read back as the three angles, so
  // that the tumble goes on from wherever the user left the figure.
  function matrixFromView() {
    var ct = view.cosTheta, st = view.sinTheta, cp = view.cosPhi, sp = view.sinPhi;
    var cs = view.cosSigma, ss = view.sinSigma;
    var f = [st, ct, 0], g = [sp * ct, -sp * st, cp];
    var m = [[cp * ct, -cp * st, -sp], [0, 0, 0], [0, 0, 0]];
    for (var k = 0; k < 3; ++k) {
      m[1][k] = cs * f[k] - ss * g[k];
      m[2][k] = ss * f[k] + cs * g[k];
    }
    return m;
  }
  function normalise(p) {
    var length = Math.sqrt(dot3(p, p));
    if (length > 0) for (var k = 0; k < 3; ++k) p[k] /= length;
  }
  function viewFromMatrix(m) {
    var h = m[0], a = m[1];
    normalise(h);
    var along = dot3(a, h);
    for (var k = 0; k < 3; ++k) a[k] -= along * h[k];
    normalise(a);
    var b = [h[1] * a[2] - h[2] * a[1], h[2] * a[0] - h[0] * a[2], h[0] * a[1] - h[1] * a[0]];
    var phi = Math.atan2(-h[2], Math.hypot(h[0], h[1]));
    var theta = Math.atan2(-h[1], h[0]);
    var f = [Math.sin(theta), Math.cos(theta), 0];
    var sigma = Math.atan2(dot3(b, f), dot3(a, f));
    view.theta = fr(theta);
    view.phi = fr(phi);
    view.sigma = fr(sigma);
    updateSines(view);
  }
  function rotatePair(p, q, t) {
    var c = Math.cos(t), s = Math.sin(t);
    for (var k = 0; k < 3; ++k) {
      var pk = p[k], qk = q[k];
      p[k] = c * pk - s * qk;
      q[k] = c * qk + s * pk;
    }
  }
  // Turns by `right` radians about the screen's vertical axis (the near side
  // moves right) and then by `up` about the horizontal axis (it moves up).
  function turn(right, up) {
    var m = matrixFromView();
    if (right !== 0) rotatePair(m[0], m[1], right);
    if (up !== 0) rotatePair(m[0], m[2], up);
    viewFromMatrix(m);
    dirty = true;
  }
  function zoomBy(stepsIn) {
    zoom = Math.max(kZoomMin, Math.min(kZoomMax, zoom + stepsIn));
    dirty = true;
  }
  // The view the page started from: frame 0, or frame N of #frame=N.
  function reset() {
    view = startView();
    randomState = scene.seed >>> 0;
    for (var n = startTurns; n > 0; --n) turnView();
    method = settings.method;
    zoom = 0;
    dirty = true;
    nextTurnAt = performance.now() + pause;
  }

  var stillFrame = /^#frame=(\d{1,6})$/.exec(location.hash);
  var still = location.hash === '#still' || stillFrame !== null;
  var frozen = still;
  var dirty = true;
  var dragging = false, dragX = 0, dragY = 0;
  var pause = settings.delay & 0xffff;  // a negative delay d waits 65536 + d ms
  var nextTurnAt = 0;

  // The first steering input stops the tumble, so that the figure stays
  // where it is put; space sets it tumbling again, r leaves it as it is.
  function hold() { frozen = true; }

  canvas.addEventListener('pointerdown', function (e) {
    hold();
    dragging = true;
    dragX = e.clientX;
    dragY = e.clientY;
    if (canvas.setPointerCapture) canvas.setPointerCapture(e.pointerId);
    e.preventDefault();
  });
  function dragTo(e) {
    if (!dragging) return;
    var ratio = window.devicePixelRatio || 1;
    var dx = (e.clientX - dragX) * ratio, dy = (e.clientY - dragY) * ratio;
    dragX = e.clientX;
    dragY = e.clientY;
    if (dx === 0 && dy === 0) return;
    var perPixel = kDragTurn / fit;  // a drag across the figure turns it as far at any size
    turn(dx * perPixel, -dy * perPixel);
  }
  canvas.addEventListener('pointermove', dragTo);
  canvas.addEventListener('pointerup', function (e) {
    dragTo(e);
    dragging = false;
    nextTurnAt = performance.now() + pause;
  });
  canvas.addEventListener('pointercancel', function () { dragging = false; });
  canvas.addEventListener('wheel', function (e) {
    e.preventDefault();
    if (e.deltaY === 0) return;
    hold();
    zoomBy(e.deltaY < 0 ? 1 : -1);
  }, {passive: false});
  window.addEventListener('keydown', function (e) {
    if (e.ctrlKey || e.altKey || e.metaKey) return;
    switch (e.key) {
      case ' ': frozen = !frozen; nextTurnAt = performance.now() + pause; break;
      case 'r': case 'R': reset(); break;
      case 'p': case 'P': hold(); method = method !== 0 ? 0 : 1; dirty = true; break;
      case 'h': case 'H': hiddenMode = (hiddenMode + 1) % hiddenModes.length; dirty = true; break;
      case '+': case '=': hold(); zoomBy(1); break;
      case '-': case '_': hold(); zoomBy(-1); break;
      case 'ArrowUp': hold(); turn(0, kKeyTurn); break;
      case 'ArrowDown': hold(); turn(0, -kKeyTurn); break;
      case 'ArrowLeft': hold(); turn(-kKeyTurn, 0); break;
      case 'ArrowRight': hold(); turn(kKeyTurn, 0); break;
      default: return;
    }
    e.preventDefault();
  });
  window.addEventListener('resize', resize);

  // Each frame shows for the delay setting's pause, then the figure turns.
  // No turn while a drag holds the figure.
  function frame(now) {
    resize();
    if (!frozen && !dragging && now >= nextTurnAt) {
      turnView();
      dirty = true;
      // One turn a pause, on average; after a stall, from now on.
      nextTurnAt += pause;
      if (nextTurnAt < now) nextTurnAt = now;
    }
    if (dirty) {
      dirty = false;
      draw();
    }
    window.requestAnimationFrame(frame);
  }

  // What a test or a measuring script may read; nothing here steers the page.
  window.spinvuePage = {
    get ready() { return ready; },
    get framesDrawn() { return framesDrawn; },
    get drawMilliseconds() { return drawMilliseconds; },
    get hiddenMode() { return hiddenModes[hiddenMode]; },
    get frozen() { return frozen; }
  };
  var startTurns = stillFrame ? +stillFrame[1] : 0;
  var ready = false;  // the scene unpacked and drawn
  if (still) document.body.className = 'still';
  function start(bytes) {
    readScene(bytes);
    prepareFaces();
    document.getElementById('caption').textContent =
        scene.name + ' \u2014 drag turns, wheel zooms, space tumbles and freezes, r starts again, ' +
        'p switches projection' + (hiddenModes.length > 1 ? ', h hides lines' : '');
    reset();
    resize();
    draw();
    dirty = false;
    ready = true;
    window.requestAnimationFrame(frame);
  }
  function fail(error) {
    var caption = document.getElementById('caption');
    caption.textContent = scene.name + ': the page cannot show the scene: ' + error.message;
    caption.style.color = '#f55';
    document.body.className = '';
    throw error;
  }
  if (typeof DecompressionStream === 'undefined') {
    fail(new Error('this browser cannot unpack it (no DecompressionStream)'));
  }
  unpack(scene.data).then(start).catch(fail);
})();

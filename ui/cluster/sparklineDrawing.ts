// Draws a metric chart: grid with value labels, filled area, line, last-point disc, captions.
import { chartRange, formatMetricValue, type ChartBound } from './metricFormat';
import { DEFAULT_CHART_COLOR } from './paramTemplates';

/** The part of a 2D canvas context the chart uses. */
export type SparklineContext = Pick<
  CanvasRenderingContext2D,
  | 'setTransform'
  | 'clearRect'
  | 'beginPath'
  | 'moveTo'
  | 'lineTo'
  | 'closePath'
  | 'stroke'
  | 'fill'
  | 'arc'
  | 'fillText'
  | 'createLinearGradient'
  | 'strokeStyle'
  | 'fillStyle'
  | 'lineWidth'
  | 'lineJoin'
  | 'lineCap'
  | 'font'
  | 'textAlign'
  | 'textBaseline'
  | 'globalAlpha'
>;

export interface SparklineInput {
  width: number;
  height: number;
  /** Device pixels per CSS pixel. */
  ratio: number;
  metricName: string;
  points: readonly unknown[];
  min: ChartBound;
  max: ChartBound;
  color: string | null | undefined;
  olderCaption: string;
  nowCaption: string;
}

const LEFT = 40;
const RIGHT = 10;
const TOP = 8;
const BOTTOM = 20;
const INSET = 4;
const GRID_COLOR = 'rgba(255,255,255,0.08)';
const LABEL_COLOR = 'rgba(255,255,255,0.45)';
const CAPTION_COLOR = 'rgba(255,255,255,0.35)';
const HEX6 = /^#[0-9a-f]{6}$/i;

export function chartColor(color: string | null | undefined): string {
  const trimmed = (color ?? '').trim();
  return trimmed === '' ? DEFAULT_CHART_COLOR : trimmed;
}

export function finitePoints(points: readonly unknown[]): number[] {
  return points.filter((v): v is number => typeof v === 'number' && Number.isFinite(v));
}

/** The device-pixel size of the canvas for a CSS size. */
export function canvasPixels(width: number, height: number, ratio: number) {
  return { width: Math.round(width * ratio), height: Math.round(height * ratio) };
}

export function drawSparkline(ctx: SparklineContext, input: SparklineInput): void {
  const { width, height, metricName } = input;
  const ratio = input.ratio > 0 && Number.isFinite(input.ratio) ? input.ratio : 1;
  const plotWidth = width - (LEFT + RIGHT);
  const plotHeight = height - (TOP + BOTTOM);
  const xa = LEFT + INSET;
  const xb = width - RIGHT - INSET;
  const span = Math.max(xb - xa, 1);
  const points = finitePoints(input.points);
  const range = chartRange(metricName, points, input.min, input.max);
  const extent = range.max - range.min === 0 ? 1 : range.max - range.min;
  const color = chartColor(input.color);
  const bottom = TOP + plotHeight;
  const yOf = (v: number) => TOP + plotHeight - ((v - range.min) / extent) * plotHeight;

  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  ctx.clearRect(0, 0, width, height);

  ctx.lineWidth = 1;
  ctx.font = '10px sans-serif';
  ctx.textAlign = 'right';
  ctx.textBaseline = 'middle';
  for (const v of [range.max, range.min + extent / 2, range.min]) {
    const y = yOf(v);
    ctx.strokeStyle = GRID_COLOR;
    ctx.beginPath();
    ctx.moveTo(LEFT, y);
    ctx.lineTo(width - RIGHT, y);
    ctx.stroke();
    ctx.fillStyle = LABEL_COLOR;
    ctx.fillText(formatMetricValue(v, metricName), 36, y);
  }

  const n = points.length;
  const top = 12;
  const low = bottom - INSET;
  const xy = points.map((v, k) => ({
    x: n === 1 ? xa + span / 2 : xa + (k / (n - 1)) * span,
    y: Math.min(Math.max(yOf(v), top), low),
  }));

  if (n > 1) {
    ctx.beginPath();
    ctx.moveTo(xy[0].x, bottom);
    for (const p of xy) ctx.lineTo(p.x, p.y);
    ctx.lineTo(xy[n - 1].x, bottom);
    ctx.closePath();
    if (HEX6.test(color)) {
      const gradient = ctx.createLinearGradient(0, TOP, 0, bottom);
      gradient.addColorStop(0, `${color}55`);
      gradient.addColorStop(1, `${color}08`);
      ctx.fillStyle = gradient;
      ctx.fill();
    } else {
      // A named or functional colour cannot take an alpha suffix: a flat translucent fill instead.
      ctx.fillStyle = color;
      ctx.globalAlpha = 0.15;
      ctx.fill();
      ctx.globalAlpha = 1;
    }
  }

  if (n > 0) {
    ctx.beginPath();
    ctx.moveTo(xy[0].x, xy[0].y);
    for (const p of xy.slice(1)) ctx.lineTo(p.x, p.y);
    ctx.strokeStyle = color;
    ctx.lineWidth = 2;
    ctx.lineJoin = 'round';
    ctx.lineCap = 'butt';
    ctx.stroke();

    const last = xy[n - 1];
    ctx.beginPath();
    ctx.arc(last.x, last.y, 3.5, 0, Math.PI * 2);
    ctx.fillStyle = color;
    ctx.fill();
    ctx.strokeStyle = '#1a1a1a';
    ctx.lineWidth = 1;
    ctx.stroke();
  }

  ctx.font = '9px sans-serif';
  ctx.textAlign = 'center';
  ctx.textBaseline = 'top';
  ctx.fillStyle = CAPTION_COLOR;
  ctx.fillText(input.olderCaption, LEFT + plotWidth * 0.2, height - 18);
  ctx.fillText(input.nowCaption, LEFT + plotWidth * 0.8, height - 18);
}

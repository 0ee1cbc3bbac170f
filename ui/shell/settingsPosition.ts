export const PANEL_MARGIN = 8;
export const PANEL_GAP = 4;
export const PANEL_DEFAULT_WIDTH = 220;

export interface PanelPlacementInput {
  /** The button's right and bottom edges in window coordinates. */
  buttonRight: number;
  buttonBottom: number;
  /** The panel's rendered size; 0 while it has not been measured. */
  panelWidth: number;
  panelHeight: number;
  windowWidth: number;
  windowHeight: number;
}

/** Right-aligned under the button, kept at least 8 px inside the window. */
export function placeSettingsPanel(input: PanelPlacementInput): { left: number; top: number } {
  const width = input.panelWidth > 0 ? input.panelWidth : PANEL_DEFAULT_WIDTH;
  const height = input.panelHeight > 0 ? input.panelHeight : 0;
  const left = Math.max(PANEL_MARGIN, Math.min(input.buttonRight - width, input.windowWidth - width - PANEL_MARGIN));
  let top = input.buttonBottom + PANEL_GAP;
  if (height > 0 && top + height > input.windowHeight - PANEL_MARGIN) {
    top = Math.max(PANEL_MARGIN, input.windowHeight - height - PANEL_MARGIN);
  }
  return { left: Math.round(left), top: Math.round(top) };
}

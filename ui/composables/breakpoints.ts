// Window widths at which layouts change, named once for every view.

/** At or below this width the results view buttons become a drop-down chooser. */
export const NARROW_RESULTS_MAX = 1100;
/** Card columns the window allows: one up to the first width, two up to the second, three above. */
export const ONE_CARD_COLUMN_MAX = 640;
export const TWO_CARD_COLUMNS_MAX = 900;

export const maxWidthQuery = (px: number) => `(max-width: ${px}px)`;
/** At or below this width the tab strip shows short labels. */
export const COMPACT_TABS_MAX = 720;
/** At or below this width the server bar is compact and the settings open in its own panel. */
export const COMPACT_SERVER_BAR_MAX = 960;

/** A pointer that hovers (a mouse): group flyouts open on hover instead of on a tap. */
export const HOVER_POINTER_QUERY = '(hover: hover) and (pointer: fine)';

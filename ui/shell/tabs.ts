import { COMPACT_TABS_MAX, maxWidthQuery } from '../composables/breakpoints';
import type { MessageKey } from '../i18n/messageKeys';

export interface TabDefinition {
  route: 'constructor' | 'direct' | 'history' | 'compare' | 'cluster' | 'indexes';
  labelKey: MessageKey;
  shortLabelKey: MessageKey;
}

export const TABS: readonly TabDefinition[] = [
  { route: 'constructor', labelKey: 'tabs.constructor', shortLabelKey: 'tabs.constructorShort' },
  { route: 'direct', labelKey: 'tabs.direct', shortLabelKey: 'tabs.directShort' },
  { route: 'history', labelKey: 'tabs.history', shortLabelKey: 'tabs.historyShort' },
  { route: 'compare', labelKey: 'tabs.compare', shortLabelKey: 'tabs.compareShort' },
  { route: 'cluster', labelKey: 'tabs.cluster', shortLabelKey: 'tabs.clusterShort' },
  { route: 'indexes', labelKey: 'tabs.indexes', shortLabelKey: 'tabs.indexesShort' },
];

/** The media condition of the compact tab strip. */
export const COMPACT_MEDIA_QUERY = maxWidthQuery(COMPACT_TABS_MAX);

// Every message key, by section. All catalogs must hold exactly these keys.
export const CATALOG_KEYS: Record<string, string> = {
  common: 'save, cancel, connect, clearField, copy, copied, confirmTitle, ok, saveFileTitle, saveFilePrompt, saveFileFailed, storageWriteFailed',
  header: 'menu, openMenu, closeMenu',
  tabs: 'constructor, constructorShort, direct, directShort, history, historyShort, compare, compareShort, cluster, clusterShort',
  connection:
    'hostPlaceholder, pleaseSetHost, connecting, version, notConnected, authFailed, authType, authTypeBasic, authTypeApiKey, apiKeyId, apiKey, username, password, authHint, authStorageHint, toggleAuth, clearCredentials, credentialsNotSaved, credentialsNotRemoved',
  servers:
    'menuLabel, unsavedHost, addGroup, saveHost, saveAs, emptyGroup, hostAlreadySaved, addToGroup, renameGroup, renameHost, dragHandle, deleteGroup, deleteHost, group, errors.aliasRequired, errors.hostRequired, errors.aliasUsed, errors.hostUsed, errors.saveFailed, confirmDeleteGroup, confirmDeleteHost',
  constructor:
    'setHostHint, clickConnectHint, from, indexPlaceholder, indexList, groupByAlias, colIndex, colAlias, noAlias, fieldPlaceholder, termsValuePlaceholder, filterTypeTerms, fields, fieldsAll, addField, editField, removeField, nestedPathLabel, nestedPathHint, booleanValueEmpty, loadingIndexes, loadingMapping, addFilter, removeFilter, clearFilters, confirmClearFilters, confirmClearFields, size, page, ofPages, search, searching, showQuery, hideQuery, selectIndex, searchFailed, results, noResults, collapseAll, expandAll, resultsColumns, showViewLabel, showViewHits, showViewTable, showViewDocuments, showViewFull, tableColumns, tableColumnsShowAll, tableColumnsClear, tableColumnsEmpty, tableCopyAsText, tableDownloadCsv, keyboardHint, scrollToTop, indexesLoadFailed, noIndexes',
  cluster:
    'notConnected, noHost, loading, loadFailed, clusterLabel, nodesTotal, nodesSuccessful, nodesFailed, refresh, statsMenu, statsCluster, statsNodes, monitoringInterval, intervalSec, monitoringStatusOn, monitoringStatusOff, monitoringStart, monitoringStop, showParams, hideParams, paramsHint, paramNamePlaceholder, paramTypeLastValue, paramTypeGraphic, graphicMin, graphicMax, graphicColor, chartStartMonitoring, chartWaiting, chartSamples, chartAxisOlder, chartAxisNow, healthGreen, healthYellow, healthRed, healthUnknown, healthDetails, openInDirect, routingFromCatShards, addParam, removeParam, templateSave, templateSaveAs, templateDelete, templateNamePlaceholder, confirmDeleteTemplate, nodesTitle, expandAll, collapseAll, indexFilterPlaceholder, master, possibleMaster, nodeInfo, indexMetadata, lastValue, noNodes, closeModal, saveFailed',
  compare:
    'manualPlaceholder, manualEmpty, manualInvalidJson, added, goCompare, toA, toB, setA, setB, sideA, sideB, slotHint, needBoth, loading, clearAll, confirmClear, clear, modeLabel, modeDiff, modeFull, filterLabel, filterPlaceholder, filterNoMatches, noDifferences, notKept, legendLabel, legendOnlyA, legendOnlyB, legendChanged, previousDifference, nextDifference, differencePosition',
  history:
    'noHost, loading, empty, clearHistory, confirmClearHistory, clearFailed, noIndex, noUrl, direct, constructorMatchAll, constructorWithFilters, selectedFieldsAll, selectedFields, filters, noFilters',
  direct:
    'variablesHint, addVariable, insertVariable, insertVariableNew, insertVariableEmpty, newVariableNamePrompt, newVariableNameInvalid, removeVariable, varName, varValue, tabEditor, tabViewer, tabHide, urlPlaceholder, bodyPlaceholder, exec, executing, execFailed, invalidJson, urlRequired, confirmDelete, templatesDefault, templatesMy, templateSaveCurrent, templateSave, templateDelete, templateNamePlaceholder, templateNameRequired, templateSaveFailed, confirmDeleteTemplate, templateCancel, response, templateActivePrefix, templateBuiltin.search, templateBuiltin.createIndex, templateBuiltin.deleteIndex, templateBuiltin.addAlias, templateBuiltin.deleteAlias',
  settings: 'title, language, platform, appVersion, website',
  updater: 'title, prompt, install, later, installing, installFailed, ariaLabel',
};

export function expectedCatalogKeys(): string[] {
  return Object.entries(CATALOG_KEYS).flatMap(([section, names]) =>
    names.split(',').map((name) => `${section}.${name.trim()}`),
  );
}

/** Texts every language must show exactly: the tab labels and the settings panel. */
export const FIXED_TEXTS: Record<string, Record<string, string>> = {
  'tabs.constructor': { en: 'Constructor query', zh: '查询构造器', ru: 'Конструктор запросов', es: 'Constructor de consultas', pt: 'Construtor de consultas', de: 'Query-Konstruktor', fr: 'Constructeur de requêtes', ja: 'クエリビルダー' },
  'tabs.constructorShort': { en: 'Constructor', zh: '构造器', ru: 'Конструктор', es: 'Constructor', pt: 'Construtor', de: 'Konstruktor', fr: 'Constructeur', ja: 'ビルダー' },
  'tabs.direct': { en: 'Direct query', zh: '直接查询', ru: 'Прямой запрос', es: 'Consulta directa', pt: 'Consulta direta', de: 'Direktabfrage', fr: 'Requête directe', ja: 'ダイレクトクエリ' },
  'tabs.directShort': { en: 'Direct', zh: '直接', ru: 'Прямой', es: 'Directa', pt: 'Direta', de: 'Direkt', fr: 'Directe', ja: 'ダイレクト' },
  'tabs.history': { en: 'History', zh: '历史', ru: 'История', es: 'Historial', pt: 'Histórico', de: 'Verlauf', fr: 'Historique', ja: '履歴' },
  'tabs.compare': { en: 'Compare JSON', zh: 'JSON 对比', ru: 'Сравнение JSON', es: 'Comparar JSON', pt: 'Comparar JSON', de: 'JSON-Vergleich', fr: 'Comparaison JSON', ja: 'JSON比較' },
  'tabs.compareShort': { en: 'Compare JSON', zh: '对比', ru: 'Сравнение', es: 'Comparar', pt: 'Comparar', de: 'Vergleich', fr: 'Comparer', ja: '比較' },
  'tabs.cluster': { en: 'Cluster', zh: '集群', ru: 'Кластер', es: 'Clúster', pt: 'Cluster', de: 'Cluster', fr: 'Cluster', ja: 'クラスター' },
  'tabs.clusterShort': { en: 'Cluster', zh: '集群', ru: 'Кластер', es: 'Clúster', pt: 'Cluster', de: 'Cluster', fr: 'Cluster', ja: 'クラスタ' },
  'settings.title': { en: 'Settings', zh: '设置', ru: 'Настройки', es: 'Ajustes', pt: 'Configurações', de: 'Einstellungen', fr: 'Paramètres', ja: '設定' },
  'settings.language': { en: 'Language', zh: '语言', ru: 'Язык', es: 'Idioma', pt: 'Idioma', de: 'Sprache', fr: 'Langue', ja: '言語' },
  'settings.platform': { en: 'Platform', zh: '平台', ru: 'Платформа', es: 'Plataforma', pt: 'Plataforma', de: 'Plattform', fr: 'Plateforme', ja: 'プラットフォーム' },
  'settings.appVersion': { en: 'App version', zh: '应用版本', ru: 'Версия приложения', es: 'Versión de la app', pt: 'Versão do app', de: 'App-Version', fr: 'Version de l’app', ja: 'アプリバージョン' },
  'settings.website': { en: 'Website', zh: '网站', ru: 'Сайт', es: 'Sitio web', pt: 'Site', de: 'Website', fr: 'Site web', ja: 'ウェブサイト' },
};

import type { MessageKey } from './messageKeys';

/** Texts every language must show exactly: the tab labels and the settings panel. */
export const FIXED_TEXTS: Partial<Record<MessageKey, Record<string, string>>> = {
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

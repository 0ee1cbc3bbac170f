import { createRouter, createWebHashHistory, type RouteRecordRaw, type RouterHistory } from 'vue-router';
import ConstructorView from '../constructor/ConstructorView.vue';
import AppLayout from './AppLayout.vue';

export const routes: RouteRecordRaw[] = [
  {
    path: '/',
    component: AppLayout,
    redirect: '/constructor',
    children: [
      // The first screen comes with the application; the other views load when first opened.
      { path: 'constructor', name: 'constructor', component: ConstructorView },
      { path: 'direct', name: 'direct', component: () => import('../direct/DirectQueryView.vue') },
      { path: 'history', name: 'history', component: () => import('../history/HistoryView.vue') },
      { path: 'compare', name: 'compare', component: () => import('../compare/CompareView.vue') },
      { path: 'cluster', name: 'cluster', component: () => import('../cluster/ClusterView.vue') },
      { path: 'indexes', name: 'indexes', component: () => import('../indexes/IndexesView.vue') },
    ],
  },
  // The interface never makes other paths; should one appear, show the start view.
  { path: '/:unknown(.*)*', redirect: '/constructor' },
];

export function createAppRouter(history: RouterHistory = createWebHashHistory()) {
  return createRouter({ history, routes });
}

-- Every key and index a database made from the schema today has, for a database made
-- before (or made by other means from the same column list) that lacks some. The program
-- looks for rows that break a unique key below before running this step, and refuses the
-- upgrade naming them; run by hand, a duplicate stops the step with the database's error.
-- SQLite tables keep their row id key from their creation (iid is the rowid), so only the
-- indexes are added here.
create unique index if not exists ux_t_fkb_tjkh on t_fkb (tjkh);
create index if not exists ix_t_fkb_kbh on t_fkb (kbh);
create index if not exists ix_t_kwhb_tjkh on t_kwhb (tjkh);
create index if not exists ix_t_kwhb_kbh on t_kwhb (kbh);
create index if not exists ix_t_czb_czrq on t_czb (czrq);
create index if not exists ix_t_czb_tjkh on t_czb (tjkh);
create unique index if not exists ux_t_xhhzb_djh on t_xhhzb (djh);
create index if not exists ix_t_xhhzb_drq on t_xhhzb (drq);
create index if not exists ix_t_xhhzb_tjkh on t_xhhzb (tjkh);
create index if not exists ix_t_xhmxb_djh on t_xhmxb (djh);
create index if not exists ix_t_xhmxb_drq on t_xhmxb (drq);
create index if not exists ix_t_jcxmb_tjmc on t_jcxmb (tjmc);
create index if not exists ix_t_jcxmb_pyzjh on t_jcxmb (pyzjh);
create index if not exists ix_t_tchzb_tcmc on t_tchzb (tcmc);
create index if not exists ix_t_tcmxb_tcmc on t_tcmxb (tcmc);
create index if not exists ix_jf_ygb_ygxm on jf_ygb (ygxm);
create index if not exists ix_yhqxb_loginuser on yhqxb (loginuser);
create index if not exists ix_scd_ownerename on scd (ownerename);
create index if not exists ix_s_sfhzb_djh on s_sfhzb (djh);
create index if not exists ix_s_sfhzb_drq on s_sfhzb (drq);
create index if not exists ix_s_sfmxb_djh on s_sfmxb (djh);
create index if not exists ix_s_fzb_bz on s_fzb (bz);
create index if not exists ix_s_bjsfxmb_class on s_bjsfxmb (xxmc, njmc, bjmc);
create unique index if not exists ux_x_hkb_zddh on x_hkb (zddh);
create index if not exists ix_x_hkb_qkdh on x_hkb (qkdh);
create unique index if not exists ux_x_hkdh_zddh on x_hkdh (zddh);
create index if not exists ix_x_hkmx_zddh on x_hkmx (zddh);
create index if not exists ix_x_zyb_zymc on x_zyb (zymc);
delete from schema_version;
insert into schema_version (version) values (5);
